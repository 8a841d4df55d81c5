// The slots of a generated pattern table as C++ source: one string literal
// per pattern, bytes from 0x80 up as octal escapes, lines kept under 80
// columns, then the empty slot that closes the table. Shared by the two
// table generators, so that every generated table is written alike.
#pragma once

#include <ostream>
#include <string>
#include <vector>

void writePatternSlots(std::ostream& out, const std::vector<std::string>& patterns);
