// A header beside frame/host/record.h.
