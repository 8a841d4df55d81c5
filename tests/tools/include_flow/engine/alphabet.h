// A header beside engine/word.cpp.
