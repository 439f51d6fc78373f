#pragma once

#include "MisspellList.h"

#include <QString>

#include <stdexcept>

class QPlainTextEdit;
class QTextDocument;

// A line was refused because the view would pass its capacity.
class ViewFullError : public std::runtime_error
{
public:
    ViewFullError();
};

// The output view as a list of lines, and the one way to it. Lines are
// collected and handed to the widget a few million characters at a time,
// since a widget call per line is far too slow for lists of tens of
// thousands of lines, and one call for the whole list holds a second copy
// of it; whatever reads the view, or fails, hands on what waits first.
class RichEditLines
{
public:
    // Characters (UTF-16 code units, line breaks included) the view holds
    // at most.
    static constexpr qsizetype Capacity = 64 * 1024 * 1024;

    explicit RichEditLines(QPlainTextEdit *view);
    RichEditLines(const RichEditLines &) = delete;
    RichEditLines &operator=(const RichEditLines &) = delete;

    void clear();
    // Appends the line and a line break; throws ViewFullError when that
    // would take the view past Capacity.
    void add(const typonaut::Entry<char16_t> &line);
    // Lines held, not counting an empty last line.
    qsizetype count();
    // The view's text, with every line added.
    const QTextDocument &document();

private:
    void flush() noexcept;

    // Characters handed to the widget in one call.
    static constexpr qsizetype Step = 4 * 1024 * 1024;

    qsizetype viewLength() const;

    QPlainTextEdit *view_;
    QString pending_;
    qsizetype heldBeforePending_ = 0;
};
