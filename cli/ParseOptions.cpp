/*
 * Turns the command line into an Options value, or into an exit status once an error has been
 * reported. The getopt_long loop sorts what it meets into two places: settings go into a Request,
 * words and match files into options.given in the order they came. The operands left after the
 * loop join the same list, then ResolvePlan turns the Request into the Plan or gives the reason it
 * can't. Checks that need both the words and the match mode come last, since they hold only once
 * the whole line is read.
 */
#include "ParseOptions.h"

#include "Alphabet.h"
#include "Encodings.h"
#include "Failures.h"
#include "OptionTable.h"

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace typonaut::cli {

// The accepted formats, the digits of --edits and the option letters are spelled out here by hand,
// so a change to the switch in ParseOptions has to be made here too. In the --idn example the
// first "a" of the Unicode name is a Cyrillic letter: typed anew as a Latin one, the example would
// show nothing.
const char *const HelpText =
    "Usage: typonaut-cli [OPTION]... [--] [WORD]...\n"
    "  or:  typonaut-cli --match [OPTION]... [--] WORD... < NAMES\n"
    "  or:  typonaut-cli --match-file=FILE [OPTION]... < NAMES\n"
    "Writes every string that one edit of each WORD gives, one a line: each\n"
    "deletion, each substitution and insertion of a letter of the alphabet\n"
    "(a..z unless --alphabet says otherwise), each exchange of two characters;\n"
    "then the same for the word without its spaces. Without a WORD, reads one\n"
    "word a line from standard input (UTF-8) and skips blank lines. A WORD\n"
    "that begins with '-' goes after '--'.\n"
    "\n"
    "A line read as a word or a name holds at most 1048576 bytes (1 MiB): a\n"
    "longer one is an error that ends the reading of its input. --count\n"
    "without --unique or --match measures words on standard input of any\n"
    "length as they go by.\n"
    "\n"
    "With --match or --match-file, reads names one a line from standard input\n"
    "and writes those that are in the list of a protected word: with\n"
    "--format=lines each such name once, in input order; with tsv or jsonl a\n"
    "record for each name and word, in the order of the words on the command\n"
    "line, labelled as the name first stands in that word's list.\n"
    "\n"
    "  -i, --ignore-case  compare names and protected words case folded\n"
    "      --idn       compare valid IDNA domain names in their Unicode form\n"
    "                  (xn--pypal-4ve.com as pаypal.com); other text as it is\n"
    "      --domain    take names and words as domain names: the part before\n"
    "                  the public suffix is edited and compared, under any\n"
    "                  suffix, subdomains too; implies -i, --idn and, without\n"
    "                  --alphabet, the letters of ldh and the dot\n"
    "      --confusables  with --match, also match names that read the same as\n"
    "                  a protected word (rnicrosoft.com, g00gle.com)\n"
    "      --contains  with --domain and --match, also match names that hold a\n"
    "                  protected word's base, or an edit of it, anywhere\n"
    "                  (icloud-support.com, ebay.com.example.net, santanderbp.com)\n"
    "      --edits=N   with --contains, allow N edits (0, 1 or 2) for every\n"
    "                  brand; by default by its length (see the manual)\n"
    "      --allow=FILE  with --contains, never report a name of FILE (one a\n"
    "                  line) or its subdomains as containing a brand\n"
    "      --include-protected  with --contains, also look inside the protected\n"
    "                  names themselves and their subdomains\n"
    "      --lookalikes=FILE  with --contains, read names through the table of\n"
    "                  FILE (0 as o, rn as m), not the one the program holds\n"
    "      --dictionary=FILE  with --contains, take the words that may be\n"
    "                  joined to a short brand, and that a run of letters or a\n"
    "                  typo reads as, from FILE, not /usr/share/dict/words\n"
    "  -a, --alphabet=SET  put in the characters of SET, in its order: characters\n"
    "                  and ranges of any Unicode (a-z0-9-), \\ taking the next one\n"
    "                  as it is, or a named set: lower (a-z, the default) or ldh\n"
    "                  (a-z0-9-); with --bytes a character, at most U+00FF, is\n"
    "                  put in as the byte of its value\n"
    "  -b, --bytes     take each byte as one position, not each UTF-8 character\n"
    "  -c, --count     print only the number of entries of each word; with\n"
    "                  --match, of the names (lines) or records (tsv, jsonl)\n"
    "      --crlf      end lines with CR LF, as the window's saved file does\n"
    "      --format=FORMAT  lines (the default: one entry a line), tsv (a header,\n"
    "                  then word, entry, round, series, p, q, letter, name and\n"
    "                  suffix a row), csv (the same as RFC 4180 has it) or jsonl\n"
    "                  (one JSON object a line with the same fields)\n"
    "      --no-header  leave out the header line of tsv and csv\n"
    "  -m, --match     take the WORDs as protected words and match names\n"
    "  -f, --match-file=FILE  also take each line of FILE as a protected word\n"
    "  -j, --jobs=N    match on N threads (default: the cores this process may\n"
    "                  use); the output is the same for any N\n"
    "  -u, --unique    drop repeated entries, keeping each first one (not with\n"
    "                  --match or --match-file)\n"
    "  -h, --help      show this help and exit\n"
    "  -V, --version   show the version and exit\n"
    "\n"
    "Exit status: 0 if all went well, 1 if a word was empty, not valid UTF-8\n"
    "or, with --domain, no domain name, a line was too long, an input could not\n"
    "be read, the output could not be written or memory ran out, 2 for a bad\n"
    "option or alphabet or an unused WORD.\n"
    "\n"
    "Full documentation: man typonaut-cli\n";

// TYPONAUT_VERSION has to be a string literal, quotes included, as it is joined to its neighbours
// at compile time.
const char *const VersionText =
    "typonaut-cli (Typonaut) " TYPONAUT_VERSION "\n"
    "Copyright (c) 2026 The Typonaut developers\n"
    "License MIT: <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

namespace {

// Upper limit of --jobs, also quoted in its error message. It is tested on the unsigned long, so
// the later cast to unsigned loses nothing.
constexpr unsigned MaxJobs = 1024;

} // namespace

// Arguments are taken left to right and the first one that fails or asks for help decides: "--help
// --bogus" gives the help, "--bogus --help" an error. Scanning starts from getopt's global optind,
// which is left moved on afterwards, so a second call would not begin at the first argument.
std::variant<Options, int> ParseOptions(int argc, char *argv[])
{
    // getopt's own messages then name the program as the user knows it.
    argv[0] = const_cast<char *>("typonaut-cli");

    Options options;
    // Holds the settings as given, without judging how they go together, so options may come in
    // any order. One given twice keeps its last value.
    typonaut::Request request;
    // '-': operands come in place, as 1, so that words and files keep
    // their order. With POSIXLY_CORRECT the first ends the options, as
    // getopt would have it.
    static const std::string shortOptions = std::string("-") + ShortOptions();
    // The leading '-' in the option string makes getopt return operands in place even when this
    // variable is set, so stopping at the first operand has to be done by hand.
    const bool posixlyCorrect = std::getenv("POSIXLY_CORRECT") != nullptr;
    bool match = false, matchFile = false; // --match, --match-file given
    for (int option; (option = getopt_long(argc, argv, shortOptions.c_str(), LongOptions().data(), nullptr)) != -1;) {
        // getopt has already stepped past the operand it returned, so optind goes back by one for
        // the loop after this to pick it up. With "-i foo -b", optind is 3 once foo is returned
        // and becomes 2: foo and -b are then both taken as words.
        if (option == 1 && posixlyCorrect) {
            --optind;
            break;
        }
        switch (option) {
        case 1:
            options.given.push_back({optarg});
            break;
        case 'a': {
            std::string why;
            // An empty result means the set was refused, and why then says what to report. --bytes
            // may still follow on the command line, so this step can't depend on it.
            request.alphabet = typonaut::ParseAlphabet(optarg, why);
            if (!request.alphabet)
                return UsageError("invalid alphabet " + Quoted(optarg) + ": " + why);
            break;
        }
        case 'b':
            request.bytes = true;
            break;
        case 'c':
            request.count = true;
            break;
        case Crlf:
            request.crlf = true;
            break;
        case FormatOption:
            // Values are compared whole and by case: "TSV" or "json" is refused.
            if (std::strcmp(optarg, "lines") == 0)
                request.format = Format::Lines;
            else if (std::strcmp(optarg, "tsv") == 0)
                request.format = Format::Tsv;
            else if (std::strcmp(optarg, "jsonl") == 0)
                request.format = Format::Jsonl;
            else if (std::strcmp(optarg, "csv") == 0)
                request.format = Format::Csv;
            else
                return UsageError("invalid format '" + std::string(optarg) + "': choose lines, tsv, csv or jsonl");
            break;
        case NoHeader:
            request.noHeader = true;
            break;
        case 'i':
            request.compare.ignoreCase = true;
            break;
        case Idn:
            request.compare.idn = true;
            break;
        case Domain:
            request.compare.domain = true;
            break;
        case Confusables:
            request.compare.confusables = true;
            break;
        case Contains:
            request.contains = true;
            break;
        case Edits:
            // Exactly one digit. An empty argument fails the first test, so optarg[1] is read only
            // when a character stands before it; "12" fails on its second character.
            if (optarg[0] < '0' || optarg[0] > '9' || optarg[1] != 0)
                return UsageError("invalid number of edits " + Quoted(optarg) + ": give 0, 1 or 2");
            request.edits = optarg[0] - '0';
            break;
        case LookalikesOption:
            request.lookalikes = optarg;
            break;
        case DictionaryOption:
            request.dictionary = optarg;
            break;
        case Allow:
            request.allow = optarg;
            break;
        case IncludeProtected:
            request.includeProtected = true;
            break;
        case 'j': {
            char *end = nullptr;
            // strtoul sets errno on overflow but doesn't clear it on success, so an older error
            // would otherwise be taken for its own.
            errno = 0;
            const unsigned long jobs = std::strtoul(optarg, &end, 10);
            // In turn: overflow, no digits at all, something after the number ("4x"), a minus
            // sign, and the range. The sign needs its own test because strtoul negates in unsigned
            // arithmetic: with a 64-bit long, -18446744073709551615 would come out as 1.
            if (errno != 0 || end == optarg || *end != 0 || optarg[0] == '-' || jobs == 0 || jobs > MaxJobs)
                return UsageError("invalid number of jobs " + Quoted(optarg) + ": give 1 to " + std::to_string(MaxJobs));
            request.jobs = unsigned(jobs);
            break;
        }
        case 'm':
            match = true;
            break;
        case 'f':
            // The true marks the text as a file name. Files share the list with plain words, so
            // both keep their command-line order.
            options.given.push_back({optarg, true});
            matchFile = true;
            break;
        case 'u':
            request.unique = true;
            break;
        case 'h':
            // Returns before ResolvePlan, so options.plan holds nothing resolved: the mode has to
            // be looked at first.
            options.mode = Mode::Help;
            return options;
        case 'V':
            options.mode = Mode::Version;
            return options;
        default:
            // getopt_long has already written its own message for the bad option, so no text is
            // added.
            return UsageError();
        }
    }

    // What follows "--" (or, with POSIXLY_CORRECT, the first operand).
    for (int i = optind; i < argc; ++i)
        options.given.push_back({argv[i]});

    // Has to be set before ResolvePlan reads the request. Either option alone turns matching on.
    request.match = match || matchFile;
    std::variant<typonaut::Plan, std::string> plan = typonaut::ResolvePlan(request);
    if (const std::string *why = std::get_if<std::string>(&plan))
        return UsageError(*why);
    options.plan = std::move(std::get<typonaut::Plan>(plan));
    // Without matching an empty list is fine, as words then come from standard input. The checks
    // below concern matching only.
    if (!match && !matchFile)
        return options;
    // A match file counts as given too, so "--match -f FILE" passes without a word.
    if (match && options.given.empty())
        return UsageError("--match needs a WORD");
    // The first plain word, if there is one, to be named in the message below.
    const auto word = std::find_if(options.given.begin(), options.given.end(),
                                   [](const Given &given) { return !given.file; });
    // With --match-file alone, words have no role: "-f FILE foo" is refused and names foo, while
    // "-m -f FILE foo" takes both.
    if (!match && word != options.given.end())
        return UsageError("extra operand " + Quoted(word->text));
    // Names are written in input order, each time they come: dropping
    // repeated ones would hold every name seen.
    if (request.unique)
        return UsageError("--unique does not apply to --match or --match-file");
    return options;
}

} // namespace typonaut::cli
