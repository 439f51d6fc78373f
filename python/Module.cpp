// typonaut._typonaut: the core's lists and matching for Python. Records
// are C struct sequences; entries come from an iterator type of the C
// API and matches in a list for each batch of names, handed out one by
// one, so that a loop over either costs little more than the loop itself.
// Matching runs without the GIL.

#include "Alphabet.h"
#include "Labels.h"
#include "Matching.h"
#include "Names.h"
#include "Plan.h"
#include "WordList.h"

#include <pybind11/pybind11.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace py = pybind11;

namespace {

using typonaut::Names;
using WordForm = Names::WordForm;

// Owned references that live as long as the module: the record types and
// the label strings, made once.
struct Shared {
    PyTypeObject *entryType = nullptr;
    PyTypeObject *matchType = nullptr;
    PyTypeObject *entryIteratorType = nullptr, *matchIteratorType = nullptr;
    PyObject *rounds[2] = {};
    PyObject *series[4] = {};
    PyObject *suffix = nullptr, *confusable = nullptr;
    PyObject *contains = nullptr, *whole = nullptr, *labels = nullptr, *part = nullptr;
};
Shared shared;

PyStructSequence_Field EntryFields[] = {
    {"text", "the entry: the word with one edit"},
    {"round", "'word', or 'nospace' for the entries of the word without its spaces"},
    {"series", "'deletion', 'substitution', 'insertion' or 'exchange'"},
    {"p", "the position edited, counted from 1"},
    {"q", "the second position of an exchange, else None"},
    {"letter", "the letter put in by a substitution or an insertion, else None"},
    {nullptr, nullptr},
};
PyStructSequence_Desc EntryDesc = {
    "typonaut.Entry",
    "One entry of a word's list and where it comes from, as typonaut-cli's\n"
    "labels give it: Entry(text, round, series, p, q, letter).",
    EntryFields,
    6,
};

PyStructSequence_Field MatchFields[] = {
    {"word", "the protected word, as it was given"},
    {"entry", "the name's compared form as it stands in the word's list (for a domain the\n"
              "part edited, its suffix appended)"},
    {"round", "'word', or 'nospace' when the entry is one of the word without its spaces"},
    {"series", "'deletion', 'substitution', 'insertion', 'exchange', or 'suffix' (a domain\n"
               "equal to the word under another suffix) or 'confusable' (a name that reads\n"
               "as the word)"},
    {"p", "the position edited, counted from 1 in the entry's word; None when no edit"},
    {"q", "the second position of an exchange, else None"},
    {"letter", "the letter put in by a substitution or an insertion, else None"},
    {"name", "the name, as it was given"},
    {"suffix", "the name's public suffix when matching domains, else None"},
    // With contains; attributes only, so that a record stays a tuple of nine.
    {"at", "with contains, where the word's base stands in the name's base, 'i-j' in\n"
           "characters counted from 1, for a brand found inside the name, else None"},
    {"how", "with contains: 'whole' (the whole name matched), 'labels' (whole labels in\n"
            "front of another domain) or 'part' (inside a label, across a dot), else None"},
    {"edits", "with contains, the edits: 0, 1 or 2 (a whole-name match 1, or 0 for suffix\n"
              "and confusable), else None"},
    {"series2", "the second edit's series, counted in the list of the first's entry, else None"},
    {"p2", "the second edit's position, else None"},
    {"q2", "the second position of a second edit that is an exchange, else None"},
    {"letter2", "the letter that a second edit puts in, else None"},
    {"readings", "the lookalike readings used, 'glyph>reading' joined by ',' (empty: none),\n"
                 "for a brand found inside the name, else None"},
    {"score", "0 to 100, higher for fewer edits and readings, whole labels and long brands,\n"
              "for a brand found inside the name, else None"},
    {nullptr, nullptr},
};
PyStructSequence_Desc MatchDesc = {
    "typonaut.Match",
    "One name found in the list of one protected word, labelled as it first\n"
    "stands there, as typonaut-cli's records give it:\n"
    "Match(word, entry, round, series, p, q, letter, name, suffix).",
    MatchFields,
    9,
};

PyObject *NewReference(PyObject *object)
{
    Py_INCREF(object);
    return object;
}

PyObject *Unicode(std::string_view utf8)
{
    return PyUnicode_DecodeUTF8(utf8.data(), Py_ssize_t(utf8.size()), "strict");
}

// A new int, or None when it does not apply.
PyObject *Position(std::size_t p, bool applies)
{
    return applies ? PyLong_FromSize_t(p) : NewReference(Py_None);
}

// The letter as its one-character str, or None.
PyObject *Letter(char32_t letter)
{
    return letter != 0 ? PyUnicode_FromOrdinal(int(letter)) : NewReference(Py_None);
}

// Puts `items`, new references, into a fresh record; nothing, with the
// Python error set, when any is missing. What PyStructSequence_New does,
// less its two lookups of the type's size by name in the type's dict for
// each record; not tracked by the collector either, as its items are str,
// int and None, which make no cycles.
template <std::size_t N>
PyObject *Record(PyTypeObject *type, PyObject *(&&items)[N], Py_ssize_t visible = Py_ssize_t(N))
{
    bool complete = true;
    for (PyObject *item : items)
        complete = complete && item != nullptr;
    PyTupleObject *record = complete ? PyObject_GC_NewVar(PyTupleObject, type, Py_ssize_t(N)) : nullptr;
    if (!record) {
        for (PyObject *item : items)
            Py_XDECREF(item);
        return nullptr;
    }
    for (std::size_t i = 0; i < N; ++i)
        record->ob_item[i] = items[i];
    // The fields past the visible ones are attributes, as a struct
    // sequence holds them.
    Py_SET_SIZE(record, visible);
    return reinterpret_cast<PyObject *>(record);
}

// Appends a new record to `list`, raising the Python error when it could
// not be made.
void Append(py::list &list, PyObject *record)
{
    if (!record || PyList_Append(list.ptr(), record) != 0) {
        Py_XDECREF(record);
        throw py::error_already_set();
    }
    Py_DECREF(record);
}

// The UTF-8 of a str, which lasts as long as the str: TypeError for any
// other type, UnicodeEncodeError (a ValueError) for a lone surrogate.
std::string_view Utf8Of(py::handle text, const char *what)
{
    if (!PyUnicode_Check(text.ptr()))
        throw py::type_error(std::string(what) + " must be str, not " + Py_TYPE(text.ptr())->tp_name);
    Py_ssize_t size = 0;
    const char *data = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
    if (!data)
        throw py::error_already_set();
    return {data, std::size_t(size)};
}

// A name as match() and filter() take it, as typonaut-cli takes a line:
// without one line end, so that the lines of a file are names as they
// are; `text`, its UTF-8, then views the name returned.
py::object TakenName(py::object name, std::string_view &text)
{
    const std::string_view line = typonaut::WithoutLineEnd(text);
    if (line.size() == text.size())
        return name;
    // "\n" and "\r" are a character each.
    const Py_ssize_t kept = PyUnicode_GET_LENGTH(name.ptr()) - Py_ssize_t(text.size() - line.size());
    py::object shorter = py::reinterpret_steal<py::object>(PyUnicode_Substring(name.ptr(), 0, kept));
    if (!shorter)
        throw py::error_already_set();
    text = Utf8Of(shorter, "name");
    return shorter;
}

// A word quoted in a message as Python would write it.
std::string Repr(py::handle text)
{
    return py::repr(text).cast<std::string>();
}

// Why a word cannot be listed or protected, as a ValueError.
[[noreturn]] void Reject(WordForm form, py::handle word)
{
    throw py::value_error(Repr(word) + " " + typonaut::WhyNoList(form));
}

// A word taken: a warning when it is taken in another form than written
// (www. off a domain), the ValueError that says why when it is not.
void Accept(WordForm form, py::handle word)
{
    if (form == WordForm::WithoutWww) {
        const std::string note = Repr(word) + " " + typonaut::WordNote(form);
        if (PyErr_WarnEx(PyExc_UserWarning, note.c_str(), 2) != 0)
            throw py::error_already_set();
    } else if (form != WordForm::Ok) {
        Reject(form, word);
    }
}

// A str where an iterable of them is asked for would be taken a
// character at a time.
void RejectText(py::handle iterable, const char *what)
{
    if (PyUnicode_Check(iterable.ptr()))
        throw py::type_error(std::string(what) + " must be an iterable of str, not a str");
}

void RejectEmpty(std::string_view word)
{
    if (word.empty())
        throw py::value_error("empty word: a word needs at least one character");
}

// The characters of an alphabet given as typonaut-cli's --alphabet takes
// it; nothing for None.
std::optional<std::u32string> AlphabetOf(py::handle given)
{
    if (given.is_none())
        return std::nullopt;
    const std::string_view set = Utf8Of(given, "alphabet");
    std::string why;
    std::optional<std::u32string> characters = typonaut::ParseAlphabet(set, why);
    if (!characters)
        throw py::value_error("invalid alphabet " + Repr(given) + ": " + why);
    return characters;
}

// edits= as --edits takes it: None, or an int that the plan checks.
std::optional<int> EditsOf(py::handle edits)
{
    if (edits.is_none())
        return std::nullopt;
    if (!PyLong_Check(edits.ptr()) || PyBool_Check(edits.ptr()))
        throw py::type_error("edits must be an int or None");
    int overflow = 0;
    long value = PyLong_AsLongAndOverflow(edits.ptr(), &overflow);
    if (value == -1 && PyErr_Occurred())
        throw py::error_already_set();
    if (overflow != 0)
        value = overflow > 0 ? LONG_MAX : LONG_MIN;
    // The plan says what is out of range.
    return int(std::clamp(value, long(INT_MIN), long(INT_MAX)));
}

// A file's name that the package made a str, or None; in the bytes the
// system takes (a name that is not UTF-8 came in as surrogates).
std::optional<std::string> PathOf(py::handle path)
{
    if (path.is_none())
        return std::nullopt;
    const py::object bytes = py::reinterpret_steal<py::object>(PyUnicode_EncodeFSDefault(path.ptr()));
    if (!bytes)
        throw py::error_already_set();
    return std::string(PyBytes_AS_STRING(bytes.ptr()), std::size_t(PyBytes_GET_SIZE(bytes.ptr())));
}

// The plan of keyword arguments as typonaut-cli's options take them.
typonaut::Plan PlanOf(typonaut::Request request)
{
    std::variant<typonaut::Plan, std::string> plan = typonaut::ResolvePlan(std::move(request));
    if (const std::string *why = std::get_if<std::string>(&plan))
        throw py::value_error(*why);
    return std::move(std::get<typonaut::Plan>(plan));
}

typonaut::Plan ListPlan(py::handle alphabet, bool unique, bool domain)
{
    return PlanOf({.unique = unique, .alphabet = AlphabetOf(alphabet), .compare = {.domain = domain}});
}

// The Names for lists of domains, made on first use: loading the public
// suffix list takes a while.
const Names *DomainNames(const typonaut::Plan &plan)
{
    if (!plan.compares)
        return nullptr;
    static const Names names(plan.compare);
    return &names;
}

// A word's text, or the error that says why it is none; before any
// other argument is looked at.
std::string_view WordText(py::handle word)
{
    const std::string_view text = Utf8Of(word, "word");
    RejectEmpty(text);
    return text;
}

// A word taken for its list, or the ValueError that says why it has none.
void Take(typonaut::WordLists &lists, std::string_view text, py::handle word)
{
    Accept(lists.take(text), word);
}

// A word's list as entries() and the rest take it.
std::unique_ptr<typonaut::WordList> OpenList(py::handle word, py::handle alphabet, bool unique, bool domain)
{
    const std::string_view text = WordText(word);
    const typonaut::Plan plan = ListPlan(alphabet, unique, domain);
    typonaut::WordLists lists(plan, DomainNames(plan));
    Take(lists, text, word);
    std::unique_ptr<typonaut::WordList> list = lists.open();
    if (!list)
        Reject(WordForm::NotUtf8, word);
    return list;
}

// An entry's text as a str: an ASCII entry written straight into it.
PyObject *TextOf(typonaut::WordList &list)
{
    if (!list.ascii())
        return Unicode(list.text());
    PyObject *text = PyUnicode_New(Py_ssize_t(list.size()), 127);
    if (text)
        list.copyTo(reinterpret_cast<char *>(PyUnicode_1BYTE_DATA(text)));
    return text;
}

// The entries of one list as an iterator of records: a type of the C
// API, since the call of a method of pybind11 would cost more than an
// entry, and one record at a time, so that the memory a record freed is
// still in the cache when the next one is made.
struct EntryIterator {
    PyObject_HEAD
    struct State {
        std::unique_ptr<typonaut::WordList> list;
        std::vector<py::object> positions;
    } *state;

    // Positions as ints made once: most are above the 256 that Python
    // keeps made.
    static PyObject *Position(State &state, std::size_t p)
    {
        if (p >= MaxPositions)
            return PyLong_FromSize_t(p);
        while (state.positions.size() <= p) {
            PyObject *made = PyLong_FromSize_t(state.positions.size());
            if (!made)
                return nullptr;
            state.positions.push_back(py::reinterpret_steal<py::object>(made));
        }
        return NewReference(state.positions[p].ptr());
    }

    static PyObject *Next(PyObject *self)
    {
        State &state = *reinterpret_cast<EntryIterator *>(self)->state;
        typonaut::WordList &list = *state.list;
        if (!list.next())
            return nullptr;
        const typonaut::Origin &o = list.origin();
        return Record(shared.entryType,
                      {TextOf(list), NewReference(shared.rounds[int(o.round)]),
                       NewReference(shared.series[int(o.series)]), Position(state, o.p),
                       o.series == typonaut::Series::Exchange ? Position(state, o.q) : NewReference(Py_None),
                       Letter(o.letter)});
    }

    static void Dealloc(PyObject *self)
    {
        PyTypeObject *type = Py_TYPE(self);
        delete reinterpret_cast<EntryIterator *>(self)->state;
        type->tp_free(self);
        Py_DECREF(type);
    }

    static constexpr std::size_t MaxPositions = 1 << 12;
};

PyType_Slot EntryIteratorSlots[] = {
    {Py_tp_iter, reinterpret_cast<void *>(PyObject_SelfIter)},
    {Py_tp_iternext, reinterpret_cast<void *>(EntryIterator::Next)},
    {Py_tp_dealloc, reinterpret_cast<void *>(EntryIterator::Dealloc)},
    {Py_tp_doc, const_cast<char *>("The entries of a word's list, made as they are read.")},
    {0, nullptr},
};
// Made only by entries(): one made from Python would have no list.
PyType_Spec EntryIteratorSpec = {"typonaut.EntryIterator", sizeof(EntryIterator), 0,
                                 Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION, EntryIteratorSlots};

py::object Entries(py::handle word, py::handle alphabet, bool unique, bool domain)
{
    auto state = std::make_unique<EntryIterator::State>();
    state->list = OpenList(word, alphabet, unique, domain);
    PyTypeObject *type = shared.entryIteratorType;
    PyObject *made = type->tp_alloc(type, 0);
    if (!made)
        throw py::error_already_set();
    reinterpret_cast<EntryIterator *>(made)->state = state.release();
    return py::reinterpret_steal<py::object>(made);
}

py::list Texts(py::handle word, py::handle alphabet, bool unique, bool domain)
{
    const std::unique_ptr<typonaut::WordList> list = OpenList(word, alphabet, unique, domain);
    py::list texts;
    while (list->next())
        Append(texts, TextOf(*list));
    return texts;
}

py::int_ FromDecimal(const std::string &count)
{
    return py::reinterpret_steal<py::int_>(PyLong_FromString(count.c_str(), nullptr, 10));
}

py::int_ Count(py::handle word, py::handle alphabet, bool unique, bool domain)
{
    const std::string_view text = WordText(word);
    const typonaut::Plan plan = ListPlan(alphabet, unique, domain);
    typonaut::WordLists lists(plan, DomainNames(plan));
    Take(lists, text, word);
    std::optional<std::string> count;
    if (domain) {
        count = lists.count();
    } else {
        // Only a domain's list asks the shared Names.
        py::gil_scoped_release released;
        count = lists.count();
    }
    if (!count)
        Reject(WordForm::NotUtf8, word);
    return FromDecimal(*count);
}

class Matcher
{
public:
    Matcher(py::iterable words, py::object alphabet, bool ignoreCase, bool idn, bool domain, bool confusables,
            bool contains, py::object edits, py::object allow, bool includeProtected, py::object lookalikes,
            py::object dictionary)
        : alphabet_(std::move(alphabet)),
          compare_{.ignoreCase = ignoreCase, .idn = idn, .domain = domain, .confusables = confusables},
          contains_(contains), edits_(std::move(edits)), includeProtected_(includeProtected),
          lookalikes_(std::move(lookalikes)), dictionary_(std::move(dictionary)),
          plan_(PlanOf({.match = true,
                        .alphabet = AlphabetOf(alphabet_),
                        .compare = compare_,
                        .contains = contains,
                        .edits = EditsOf(edits_),
                        .allow = allow.is_none() ? std::nullopt : std::optional<std::string>(""),
                        .includeProtected = includeProtected,
                        .lookalikes = PathOf(lookalikes_),
                        .dictionary = PathOf(dictionary_)})),
          names_(std::make_unique<Names>(plan_.compare))
    {
        typonaut::Matching::Words protectedWords(plan_, *names_);
        RejectText(words, "words");
        for (py::handle word : words) {
            const std::string_view text = Utf8Of(word, "a protected word");
            RejectEmpty(text);
            const std::size_t before = protectedWords.size();
            Accept(protectedWords.add(text), word);
            // A word given twice counts once, as on the command line.
            if (protectedWords.size() > before)
                words_.push_back(py::reinterpret_borrow<py::str>(word));
        }
        if (!allow.is_none()) {
            RejectText(allow, "allow");
            for (py::handle name : py::iterable(allow)) {
                const std::string_view text = Utf8Of(name, "an allowed name");
                protectedWords.allow(text);
                allow_.push_back(py::reinterpret_borrow<py::str>(name));
            }
        }
        // Names matched against nothing would all pass for safe.
        if (words_.empty())
            throw py::value_error("no protected word: nothing to match names against");
        try {
            matching_ = std::make_unique<typonaut::Matching>(std::move(protectedWords));
        } catch (const typonaut::Matching::Unreadable &error) {
            // A file's name is the system's bytes: they come back as Python
            // has them, not as an empty message.
            const std::string message = "cannot use " + error.what_ + ": " + error.what();
            const py::object text = py::reinterpret_steal<py::object>(
                PyUnicode_DecodeUTF8(message.data(), Py_ssize_t(message.size()), "surrogateescape"));
            if (!text)
                throw py::error_already_set();
            PyErr_SetObject(PyExc_ValueError, text.ptr());
            throw py::error_already_set();
        }
    }

    // The matches of each of `names`, viewing their UTF-8, into `found`.
    //
    // The one place where names are matched, with the GIL let go: each
    // call takes a scratch of its own, so that threads calling one
    // Matcher match at once; only taking a scratch and giving it back
    // take turns. The names are a str's UTF-8, always strict, so the
    // matcher refuses none.
    void matchAll(std::span<const std::string_view> names, typonaut::NameMatches &found)
    {
        py::gil_scoped_release released;
        std::unique_ptr<typonaut::Matching::Scratch> scratch = takeScratch();
        matching_->matchBatch(names, *scratch, found);
        giveBack(std::move(scratch));
    }

    // The records of what matchAll found, for the names it was given.
    void append(const typonaut::NameMatches &found, std::span<const py::object> names, py::list &records) const
    {
        for (const typonaut::NameMatches::Match &m : found.matches) {
            const typonaut::Origin &o = m.origin;
            const auto &c = m.contained;
            const bool unedited = c && c->edits == 0;
            const bool edit = m.reason == typonaut::Reason::Edit && !unedited;
            PyObject *series = m.reason == typonaut::Reason::Suffix       ? shared.suffix
                               : m.reason == typonaut::Reason::Confusable ? shared.confusable
                               : unedited                                 ? shared.contains
                                                                          : shared.series[int(o.series)];
            const bool contains = plan_.contains;
            const bool second = c && c->edits == 2;
            const auto none = [] { return NewReference(Py_None); };
            Append(records,
                   Record(shared.matchType,
                          {NewReference(words_[m.word].ptr()), Unicode(found.entry(m)),
                           NewReference(shared.rounds[int(o.round)]), NewReference(series), Position(o.p, edit),
                           Position(o.q, edit && o.series == typonaut::Series::Exchange),
                           edit ? Letter(o.letter) : none(), NewReference(names[m.name].ptr()),
                           plan_.compare.domain ? Unicode(found.suffix(m)) : none(),
                           c ? Unicode(std::to_string(c->begin + 1) + "-" + std::to_string(c->end)) : none(),
                           !contains ? none()
                           : !c      ? NewReference(shared.whole)
                                     : NewReference(c->labels ? shared.labels : shared.part),
                           !contains ? none()
                           : c       ? PyLong_FromSize_t(c->edits)
                                     : PyLong_FromSize_t(m.reason == typonaut::Reason::Edit ? 1 : 0),
                           second ? NewReference(shared.series[int(c->second.series)]) : none(),
                           Position(second ? c->second.p : 0, second),
                           Position(second ? c->second.q : 0, second && c->second.series == typonaut::Series::Exchange),
                           second ? Letter(c->second.letter) : none(), c ? Unicode(found.readings(*c)) : none(),
                           c ? PyLong_FromSize_t(c->score) : none()},
                          9));
        }
    }

    py::list match(py::object name)
    {
        std::string_view text = Utf8Of(name, "name");
        name = TakenName(std::move(name), text);
        typonaut::NameMatches found;
        matchAll(std::span(&text, 1), found);
        py::list records;
        append(found, std::span(&name, 1), records);
        return records;
    }

    py::tuple words() const
    {
        py::tuple words(words_.size());
        for (std::size_t i = 0; i < words_.size(); ++i)
            words[i] = words_[i];
        return words;
    }

    // What rebuilds it: the words and the options.
    py::tuple state() const
    {
        py::object allow = py::none();
        if (plan_.allow) {
            py::tuple names(allow_.size());
            for (std::size_t i = 0; i < allow_.size(); ++i)
                names[i] = allow_[i];
            allow = names;
        }
        return py::make_tuple(words(), alphabet_, compare_.ignoreCase, compare_.idn, compare_.domain,
                              compare_.confusables, contains_, edits_, allow, includeProtected_, lookalikes_,
                              dictionary_);
    }

    bool contains() const { return contains_; }

    std::string repr() const
    {
        std::string text = "typonaut.Matcher(<" + std::to_string(words_.size()) +
                           (words_.size() == 1 ? " word>" : " words>");
        if (!alphabet_.is_none())
            text += ", alphabet=" + Repr(alphabet_);
        const std::pair<const char *, bool> flags[] = {{"ignore_case", compare_.ignoreCase},
                                                       {"idn", compare_.idn},
                                                       {"domain", compare_.domain},
                                                       {"confusables", compare_.confusables},
                                                       {"contains", contains_},
                                                       {"include_protected", includeProtected_}};
        for (const auto &[flag, on] : flags) {
            if (on)
                (text += ", ") += std::string(flag) + "=True";
        }
        if (!edits_.is_none())
            text += ", edits=" + std::string(py::str(edits_));
        if (!lookalikes_.is_none())
            text += ", lookalikes=" + Repr(lookalikes_);
        if (!dictionary_.is_none())
            text += ", dictionary=" + Repr(dictionary_);
        if (plan_.allow)
            text += ", allow=<" + std::to_string(allow_.size()) + (allow_.size() == 1 ? " name>" : " names>");
        return text + ")";
    }

private:
    py::object alphabet_; // as given
    typonaut::CompareOptions compare_; // as given
    bool contains_;
    py::object edits_; // as given
    bool includeProtected_;
    py::object lookalikes_, dictionary_; // file names as str, or None
    std::vector<py::str> allow_;
    typonaut::Plan plan_;
    // The matching refers to the plan and the names.
    std::unique_ptr<Names> names_;
    std::vector<py::str> words_;
    std::unique_ptr<typonaut::Matching> matching_;
    // Scratches that no call holds, kept for the next: a new one sizes
    // itself to the words on its first name.
    std::mutex scratchesGuard_;
    std::vector<std::unique_ptr<typonaut::Matching::Scratch>> scratches_;

    std::unique_ptr<typonaut::Matching::Scratch> takeScratch()
    {
        {
            const std::lock_guard<std::mutex> lock(scratchesGuard_);
            if (!scratches_.empty()) {
                std::unique_ptr<typonaut::Matching::Scratch> scratch = std::move(scratches_.back());
                scratches_.pop_back();
                return scratch;
            }
        }
        return std::make_unique<typonaut::Matching::Scratch>();
    }

    void giveBack(std::unique_ptr<typonaut::Matching::Scratch> scratch)
    {
        const std::lock_guard<std::mutex> lock(scratchesGuard_);
        scratches_.push_back(std::move(scratch));
    }
};

// The matches of an iterable of names, a list of records for each batch
// of names read ahead. Batches start small, so that the first matches of
// a long input come at once, and grow so that a call into the matcher
// and the GIL let go and taken back cost nothing per name.
class MatchBatches
{
public:
    // `indexed`: each record comes as (position, record), the position of
    // its name among the names, from 0.
    MatchBatches(py::object matcher, py::iterable names, bool indexed = false)
        : owner_(std::move(matcher)), matcher_(owner_.cast<Matcher *>()), indexed_(indexed)
    {
        RejectText(names, "names");
        names_ = py::iter(names);
    }

    // The next record, from the batch at hand or a new one. The GIL is let
    // go while a batch is read and matched, and another thread (or the
    // names' own iterator) may call in meanwhile: as with a generator, that
    // call fails and takes nothing (itertools.chain would drop the rest).
    PyObject *next()
    {
        if (running_)
            throw py::value_error("filter() iterator already executing");
        if (at_ == std::size_t(PyList_GET_SIZE(records_.ptr()))) {
            running_ = true;
            struct Done {
                bool &running;
                ~Done() { running = false; }
            } done{running_};
            records_ = batch();
            at_ = 0;
        }
        return NewReference(PyList_GET_ITEM(records_.ptr(), at_++));
    }

private:
    py::list batch()
    {
        for (;;) {
            if (error_) {
                // After the matches of the names before it.
                const py::error_already_set error = std::move(*error_);
                error_.reset();
                done_ = true;
                throw error;
            }
            if (done_)
                throw py::stop_iteration();
            std::vector<py::object> names;
            std::vector<std::string_view> texts;
            names.reserve(batch_);
            texts.reserve(batch_);
            positions_.clear();
            read(names, texts);
            batch_ = std::min(batch_ * 2, MaxBatch);
            typonaut::NameMatches found;
            if (!texts.empty())
                matcher_->matchAll(texts, found);
            py::list records;
            matcher_->append(found, names, records);
            if (indexed_)
                records = Indexed(found, records);
            // A batch without matches is read past, not handed on empty.
            if (PyList_GET_SIZE(records.ptr()) > 0)
                return records;
        }
    }

    // Up to batch_ names, ending early at the end of the input or at an
    // error, which waits in error_.
    void read(std::vector<py::object> &names, std::vector<std::string_view> &texts)
    {
        while (names.size() < batch_) {
            PyObject *item = PyIter_Next(names_.ptr());
            if (!item) {
                if (PyErr_Occurred())
                    error_.emplace();
                else
                    done_ = true;
                return;
            }
            py::object name = py::reinterpret_steal<py::object>(item);
            if (!PyUnicode_Check(item)) {
                PyErr_Format(PyExc_TypeError, "a name must be str, not %s", Py_TYPE(item)->tp_name);
                error_.emplace();
                return;
            }
            const std::size_t position = read_++;
            Py_ssize_t size = 0;
            const char *data = PyUnicode_AsUTF8AndSize(item, &size);
            if (!data) {
                // As typonaut-cli reports a line that is not UTF-8: named
                // by its place, and the rest still matched.
                if (!PyErr_ExceptionMatches(PyExc_UnicodeEncodeError)) {
                    error_.emplace();
                    return;
                }
                PyErr_Clear();
                if (PyErr_WarnFormat(PyExc_UserWarning, 1, "the name at position %zu is not valid text (a lone surrogate): skipped",
                                     position) != 0) {
                    error_.emplace();
                    return;
                }
                continue;
            }
            std::string_view text(data, std::size_t(size));
            name = TakenName(std::move(name), text);
            texts.push_back(text);
            names.push_back(std::move(name));
            positions_.push_back(position);
        }
    }

    // The records of a batch, each with the position of its name.
    py::list Indexed(const typonaut::NameMatches &found, const py::list &records) const
    {
        py::list indexed;
        for (std::size_t i = 0; i < found.matches.size(); ++i) {
            PyObject *position = PyLong_FromSize_t(positions_[found.matches[i].name]);
            PyObject *pair = position ? PyTuple_Pack(2, position, PyList_GET_ITEM(records.ptr(), Py_ssize_t(i))) : nullptr;
            Py_XDECREF(position);
            Append(indexed, pair);
        }
        return indexed;
    }

    static constexpr std::size_t MaxBatch = 4096;

    py::object owner_; // keeps the matcher alive
    Matcher *matcher_;
    bool indexed_ = false;
    std::size_t read_ = 0;               // names read so far
    std::vector<std::size_t> positions_; // of the batch's names
    py::iterator names_;
    std::size_t batch_ = 16;
    bool done_ = false, running_ = false;
    std::optional<py::error_already_set> error_;
    py::list records_; // of the batch at hand, handed out up to at_
    std::size_t at_ = 0;
};

// What filter() returns: a type of the C API, as EntryIterator is, for
// the cost of a record.
struct MatchIterator {
    PyObject_HEAD
    MatchBatches *batches;

    static PyObject *Next(PyObject *self)
    {
        try {
            return reinterpret_cast<MatchIterator *>(self)->batches->next();
        } catch (py::error_already_set &error) {
            error.restore();
        } catch (const py::builtin_exception &error) {
            error.set_error();
        } catch (const std::bad_alloc &) {
            PyErr_NoMemory();
        }
        return nullptr;
    }

    static void Dealloc(PyObject *self)
    {
        PyTypeObject *type = Py_TYPE(self);
        delete reinterpret_cast<MatchIterator *>(self)->batches;
        type->tp_free(self);
        Py_DECREF(type);
    }
};

PyType_Slot MatchIteratorSlots[] = {
    {Py_tp_iter, reinterpret_cast<void *>(PyObject_SelfIter)},
    {Py_tp_iternext, reinterpret_cast<void *>(MatchIterator::Next)},
    {Py_tp_dealloc, reinterpret_cast<void *>(MatchIterator::Dealloc)},
    {Py_tp_doc, const_cast<char *>("The matches of names, matched in batches as they are read.")},
    {0, nullptr},
};
PyType_Spec MatchIteratorSpec = {"typonaut.MatchIterator", sizeof(MatchIterator), 0,
                                 Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION, MatchIteratorSlots};

py::object Filter(py::object matcher, py::iterable names, bool indexed)
{
    auto batches = std::make_unique<MatchBatches>(std::move(matcher), std::move(names), indexed);
    PyTypeObject *type = shared.matchIteratorType;
    PyObject *made = type->tp_alloc(type, 0);
    if (!made)
        throw py::error_already_set();
    reinterpret_cast<MatchIterator *>(made)->batches = batches.release();
    return py::reinterpret_steal<py::object>(made);
}

PyObject *Interned(const char *text)
{
    PyObject *object = PyUnicode_InternFromString(text);
    if (!object)
        throw py::error_already_set();
    return object;
}

// What the struct sequence's own dealloc does, less its lookup of the
// type's size by name, a sixth of the cost of an entry.
template <int Fields>
void RecordDealloc(PyObject *record)
{
    PyTypeObject *type = Py_TYPE(record);
    PyObject_GC_UnTrack(record);
    for (int i = 0; i < Fields; ++i)
        Py_XDECREF(reinterpret_cast<PyTupleObject *>(record)->ob_item[i]);
    PyObject_GC_Del(record);
    Py_DECREF(type);
}

template <int Fields>
PyTypeObject *RecordType(PyStructSequence_Desc &desc)
{
    static_assert(Fields > 0);
    int fields = 0;
    while (desc.fields[fields].name)
        ++fields;
    PyTypeObject *type = fields == Fields ? PyStructSequence_NewType(&desc) : nullptr;
    if (!type)
        throw py::error_already_set();
    type->tp_dealloc = RecordDealloc<Fields>;
    PyType_Modified(type);
    return type;
}

} // namespace

PYBIND11_MODULE(_typonaut, module)
{
    module.doc() = "The C++ half of typonaut; use the typonaut package.";
    module.attr("__version__") = TYPONAUT_VERSION;
    // Each docstring begins with the call as Python users write it.
    py::options options;
    options.disable_function_signatures();

    shared.entryType = RecordType<6>(EntryDesc);
    shared.matchType = RecordType<18>(MatchDesc);
    for (const typonaut::Round round : {typonaut::Round::Word, typonaut::Round::NoSpace})
        shared.rounds[int(round)] = Interned(typonaut::RoundName(round));
    for (const typonaut::Series series : {typonaut::Series::Deletion, typonaut::Series::Substitution,
                                          typonaut::Series::Insertion, typonaut::Series::Exchange})
        shared.series[int(series)] = Interned(typonaut::SeriesName(series));
    shared.suffix = Interned("suffix");
    shared.confusable = Interned("confusable");
    shared.contains = Interned("contains");
    shared.whole = Interned("whole");
    shared.labels = Interned("labels");
    shared.part = Interned("part");
    module.add_object("Entry", py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject *>(shared.entryType)));
    module.add_object("Match", py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject *>(shared.matchType)));

    shared.entryIteratorType = reinterpret_cast<PyTypeObject *>(PyType_FromSpec(&EntryIteratorSpec));
    if (!shared.entryIteratorType)
        throw py::error_already_set();
    module.def("_entries", &Entries);
    module.def("_texts", &Texts);
    module.def("_count", &Count);

    shared.matchIteratorType = reinterpret_cast<PyTypeObject *>(PyType_FromSpec(&MatchIteratorSpec));
    if (!shared.matchIteratorType)
        throw py::error_already_set();

    // The package's Matcher holds one: a class of Python, so that one made
    // by __new__ alone has no core to call instead of an unmade one.
    py::class_<Matcher>(module, "_Matcher")
        .def(py::init<py::iterable, py::object, bool, bool, bool, bool, bool, py::object, py::object, bool, py::object,
                      py::object>())
        .def("match", &Matcher::match)
        .def("filter", [](py::object matcher, py::iterable names) { return Filter(std::move(matcher), std::move(names), false); })
        .def("indexed", [](py::object matcher, py::iterable names) { return Filter(std::move(matcher), std::move(names), true); })
        .def_property_readonly("words", &Matcher::words)
        .def_property_readonly("contains", &Matcher::contains)
        .def("state", &Matcher::state)
        .def("__repr__", &Matcher::repr);
}
