#pragma once

// What a run does once its options are parsed, a function a mode; each
// returns the exit status of what it did, before the output is flushed.

#include "Names.h"
#include "Options.h"
#include "Output.h"

namespace typonaut::cli {

// Each entry of each word's list, as lines or records.
int ListWords(const Options &options, StdoutBuffer &out, const typonaut::Names &names);
// The first occurrence of each entry of each word's list.
int ListFirstOccurrences(const Options &options, StdoutBuffer &out, const typonaut::Names &names);
// The number of entries of each word's list, or of its first occurrences.
int CountEntries(const Options &options, StdoutBuffer &out, const typonaut::Names &names);
// The names on standard input that are entries of the list of a
// protected word, given as arguments or a line each in files.
int MatchNames(const Options &options, StdoutBuffer &out, const typonaut::Names &names);

} // namespace typonaut::cli
