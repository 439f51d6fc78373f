#include "Unit1.h"

#include "ListFile.h"
#include "Messages.h"
#include "ScreenCentring.h"
#include "Title.h"
#include "ui_Unit1.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeDatabase>
#include <QProxyStyle>
#include <QSettings>
#include <QStyle>
#include <QValidator>

#include <algorithm>
#include <cstdlib>
#include <exception>

namespace {

// Keeps Edit1 to one line: of text pasted with line breaks, only what
// stands before the first break stays.
class SingleLineValidator : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString &input, int &pos) const override
    {
        // Every character that the output view would take as the end of a
        // line, so that each entry stays one line there.
        static const QString breaks = QStringLiteral("\r\n\u2028\u2029\uFDD0\uFDD1");
        const auto first = std::find_if(input.cbegin(), input.cend(),
                                        [](QChar c) { return breaks.contains(c); });
        if (first == input.cend())
            return Acceptable;
        // The text before the insertion had no break, so everything from
        // the first break up to the cursor belongs to the inserted text.
        const int start = int(first - input.cbegin());
        input.remove(start, std::max(pos, start + 1) - start);
        pos = start;
        return Acceptable;
    }
};

class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

QString ErrorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

// Icons and types of the files the save dialog lists, told from what the
// folder says of each and from its name, never from its content as Qt's
// own provider does: reading a file can wait for good (/proc/kmsg as root,
// a FIFO, a stalled network share), and the dialog would wait with it.
class NameOnlyIconProvider : public QFileIconProvider
{
public:
    using QFileIconProvider::icon;

    QIcon icon(const QFileInfo &info) const override
    {
        if (info.isRoot())
            return icon(Drive);
        if (info.isDir())
            return icon(Folder);
        const QStyle::StandardPixmap plain = info.isSymLink() ? QStyle::SP_FileLinkIcon : QStyle::SP_FileIcon;
        if (!info.isFile())
            return QApplication::style()->standardIcon(plain);
        const QMimeType mime = typeByName(info);
        return QIcon::fromTheme(mime.iconName(),
                                QIcon::fromTheme(mime.genericIconName(), QApplication::style()->standardIcon(plain)));
    }

    // Qt reads only a regular file's content to type it.
    QString type(const QFileInfo &info) const override
    {
        if (!info.isFile() || info.isRoot())
            return QFileIconProvider::type(info);
        const QMimeType mime = typeByName(info);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }

private:
    QMimeType typeByName(const QFileInfo &info) const
    {
        return mimes_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    }

    QMimeDatabase mimes_;
};

// The window keeps nothing between runs, but Qt's file dialog keeps its
// history and last folder in the user's configuration, shared by every Qt
// program and locked while written: the dialog's settings are read from
// and written under /dev/null, where no file can be made.
void KeepNoDialogSettings()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
}

// A tap of Alt would give the menu bar the keyboard, which the style shows
// no sign of, and the letters typed next would be lost: the keyboard stays
// with the word box. Alt and a menu's letter still open that menu.
class NoAltTapStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_MenuBar_AltKeyNavigation)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Sets the form up from its description; the view is then ready for the
// lines that wrap it.
QPlainTextEdit *SetUp(Ui::TForm1 &ui, TForm1 *form)
{
    ui.setupUi(form);
    return ui.RichEdit1;
}

} // namespace

TForm1::TForm1(QWidget *parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::TForm1>()), lines_(SetUp(*ui_, this))
{
    KeepNoDialogSettings();
    setWindowTitle(ProgramTitle());
    ui_->Edit1->setValidator(new SingleLineValidator(ui_->Edit1));
    auto *menuStyle = new NoAltTapStyle(QApplication::style()->name());
    menuStyle->setParent(ui_->MainMenu1);
    ui_->MainMenu1->setStyle(menuStyle);

    ui_->Button1->installEventFilter(this);
    connect(ui_->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(ui_->Save1, &QAction::triggered, this, &TForm1::Save1Click);
    connect(ui_->Exit1, &QAction::triggered, this, &TForm1::Exit1Click);

    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(sizeHint());
    (new ScreenCentring(this))->centre();
    ui_->Edit1->setFocus();
}

TForm1::~TForm1() = default;

void TForm1::Button1Click()
{
    try {
        WaitCursor busy;
        typonaut::RunGenerateCommand(*this);
    } catch (...) {
        ShowErrorBox(this, ErrorText(std::current_exception()));
    }
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    // A focused push button takes Enter as a click, as it takes Space; not
    // being the default button, it gets no Enter typed elsewhere.
    if (watched == ui_->Button1 && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && ui_->Button1->isEnabled()) {
            ui_->Button1->click();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::Save1Click()
{
    try {
        // A new dialog each time, so that a name typed and then cancelled
        // is not offered again.
        NameOnlyIconProvider icons;
        QFileDialog SaveDialog2(this);
        SaveDialog2.setObjectName(QStringLiteral("SaveDialog2"));
        // A desktop's own dialog would keep settings of its own, and type
        // files as it sees fit.
        SaveDialog2.setOption(QFileDialog::DontUseNativeDialog);
        SaveDialog2.setIconProvider(&icons);
        SaveDialog2.setAcceptMode(QFileDialog::AcceptSave);
        SaveDialog2.setFileMode(QFileDialog::AnyFile);
        SaveDialog2.setNameFilter(QStringLiteral("Text Files (*.txt)"));
        SaveDialog2.setDefaultSuffix(QStringLiteral("txt"));
        SaveDialog2.setOption(QFileDialog::DontConfirmOverwrite);
        SaveDialog2.selectFile(lastSavedName_);
        if (SaveDialog2.exec() != QDialog::Accepted || SaveDialog2.selectedFiles().isEmpty())
            return;
        lastSavedName_ = SaveDialog2.selectedFiles().constFirst();
        WaitCursor busy;
        SaveListFile(lastSavedName_, lines_.document());
    } catch (...) {
        ShowErrorBox(this, ErrorText(std::current_exception()));
    }
}

void TForm1::Exit1Click()
{
    // At once: the window's normal closing steps do not run.
    std::_Exit(0);
}

std::u16string TForm1::edit1Text()
{
    return ui_->Edit1->text().toStdU16String();
}

void TForm1::removeAllLines()
{
    lines_.clear();
}

void TForm1::addLine(const typonaut::Entry<char16_t> &line)
{
    lines_.add(line);
}

std::size_t TForm1::lineCount()
{
    return std::size_t(lines_.count());
}

void TForm1::setButton1Enabled(bool enabled)
{
    // Disabling a focused button moves the focus on to the list, where the
    // Enter that closes the count message would then land.
    if (!enabled)
        button1HadFocus_ = ui_->Button1->hasFocus();
    ui_->Button1->setEnabled(enabled);
    if (enabled && button1HadFocus_)
        ui_->Button1->setFocus();
}

void TForm1::ShowMessage(const std::string &text)
{
    // The count message comes while the run's wait cursor is up; over the
    // box it would say the box is not ready for input.
    const bool busy = QGuiApplication::overrideCursor() != nullptr;
    if (busy)
        QGuiApplication::restoreOverrideCursor();
    ShowMessageBox(this, QString::fromStdString(text));
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}
