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

qsizetype Utf16Length(std::u32string_view line)
{
    qsizetype length = qsizetype(line.size());
    for (char32_t c : line)
        length += (QChar::requiresSurrogates(c) && c <= 0x10FFFF) ? 1 : 0;
    return length;
}

} // namespace

ViewFullError::ViewFullError() : std::runtime_error(ViewFullText()) {}

RichEditLines::RichEditLines(QPlainTextEdit *view) : view_(view) {}

void RichEditLines::clear()
{
    pending_.clear();
    view_->clear();
}

void RichEditLines::add(std::u32string_view line)
{
    if (pending_.isEmpty())
        heldBeforePending_ = viewLength();
    const qsizetype held = heldBeforePending_ + pending_.size();
    if (Utf16Length(line) + 1 > Capacity - held) {
        flush();
        throw ViewFullError();
    }
    // By hand: QString::fromUcs4 per line costs more than the widget itself.
    const qsizetype at = pending_.size();
    pending_.resize(at + Utf16Length(line) + 1);
    QChar *out = pending_.data() + at;
    for (char32_t c : line) {
        if (c > 0x10FFFF) {
            *out++ = QChar::ReplacementCharacter;
        } else if (QChar::requiresSurrogates(c)) {
            *out++ = QChar(QChar::highSurrogate(c));
            *out++ = QChar(QChar::lowSurrogate(c));
        } else {
            *out++ = QChar(char16_t(c));
        }
    }
    *out = u'\n';
}

qsizetype RichEditLines::count()
{
    flush();
    const QTextDocument *document = view_->document();
    const qsizetype blocks = document->blockCount();
    return document->lastBlock().length() <= 1 ? blocks - 1 : blocks;
}

void RichEditLines::flush() noexcept
{
    if (pending_.isEmpty())
        return;
    if (view_->document()->isEmpty()) {
        view_->setPlainText(pending_);
    } else {
        QTextCursor end(view_->document());
        end.movePosition(QTextCursor::End);
        end.insertText(pending_);
    }
    pending_ = QString();
}

qsizetype RichEditLines::viewLength() const
{
    // characterCount() includes the final paragraph separator.
    return view_->document()->characterCount() - 1;
}
