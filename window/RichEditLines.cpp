/*
 * Collects lines in a buffer and hands them to the text widget in large pieces. Adding a line
 * checks the capacity against the widget's text plus the buffer, and reading the document or
 * counting lines flushes first, so both see what was still waiting.
 */
#include "RichEditLines.h"

#include <QLocale>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

std::string ViewFullText()
{
    return "The list is too long for the view, which holds at most "
        + QLocale(QLocale::English).toString(RichEditLines::Capacity).toStdString()
        + " characters";
}

} // namespace

ViewFullError::ViewFullError() : std::runtime_error(ViewFullText()) {}

RichEditLines::RichEditLines(QPlainTextEdit *view) : view_(view) {}

void RichEditLines::clear()
{
    // Lines still waiting are dropped unseen, and the buffer's memory is let go.
    pending_ = QString();
    view_->clear();
}

void RichEditLines::add(const typonaut::Entry<char16_t> &line)
{
    if (pending_.isEmpty())
        heldBeforePending_ = viewLength();
    const qsizetype held = heldBeforePending_ + pending_.size();
    const qsizetype length = qsizetype(line.size());
    // The extra one is the line break: with 5 characters of room, a line of 4 fits and one of 5 is
    // refused.
    if (length + 1 > Capacity - held) {
        flush();
        throw ViewFullError();
    }
    if (pending_.size() + length + 1 > Step) {
        flush();
        // The flush moved the waiting text into the view, so the base must grow by it before this
        // line is buffered.
        heldBeforePending_ = held;
    }
    try {
        if (pending_.capacity() < Step)
            pending_.reserve(Step);
        const qsizetype at = pending_.size();
        pending_.resize(at + length + 1);
        char16_t *end = line.copyTo(reinterpret_cast<char16_t *>(pending_.data() + at));
        *end = u'\n';
    } catch (...) {
        flush(); // the view keeps every line added before
        throw;
    }
}

const QTextDocument &RichEditLines::document()
{
    flush();
    return *view_->document();
}

qsizetype RichEditLines::count()
{
    flush();
    const QTextDocument *document = view_->document();
    const qsizetype blocks = document->blockCount();
    // A block's length counts its separator, so 1 means empty: "a\nb\n" makes three blocks and
    // counts as 2, an empty view as 0.
    return document->lastBlock().length() <= 1 ? blocks - 1 : blocks;
}

void RichEditLines::flush() noexcept
{
    if (pending_.isEmpty())
        return;
    QTextDocument *document = view_->document();
    if (document->isEmpty()) {
        view_->setPlainText(pending_);
    } else {
        // Filling the view is not an edit that Undo should take back.
        const bool undo = document->isUndoRedoEnabled();
        document->setUndoRedoEnabled(false);
        QTextCursor end(document);
        end.movePosition(QTextCursor::End);
        end.insertText(pending_);
        document->setUndoRedoEnabled(undo);
    }
    pending_.resize(0); // keeps the buffer for the next step
}

qsizetype RichEditLines::viewLength() const
{
    // characterCount() includes the final paragraph separator.
    return view_->document()->characterCount() - 1;
}
