// What must hold for any bytes given to the readers of outside input. Each check returns an
// empty string when all holds, or else what went wrong. The fuzz targets call them on every
// input they make; the unit tests replay the seeds and every input that once failed.
#pragma once

#include <string>

// The settings-and-ranking file: a table read writes back and reads again to the same table,
// the bytes written are written again unchanged, and a file already in that form is written
// back byte for byte.
std::string CheckDataFile(const std::string& bytes);

// The tune length reader: any bytes, no fault.
std::string CheckTuneLength(const std::string& bytes);

// The name field fed a script of input-method text, compositions and editing keys: its text
// stays whole code page 932 characters without control bytes that read back to the same bytes,
// within its limit, the caret on a character boundary, and every entered name survives the
// settings-and-ranking file.
std::string CheckNameField(const std::string& bytes);

// A replay, whole or as a body under a correct header: the reader refuses it with a reason or
// takes it so that it writes back and reads again unchanged; the verifier refuses it with a
// reason or accepts it with the recorded outcome. Never a fault, never unbounded.
std::string CheckReplay(const std::string& bytes);
