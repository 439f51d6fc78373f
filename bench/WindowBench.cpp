// The whole Generate command on the real window, beside one bare
// setPlainText of the same final text: the widget's own floor. Save from
// the confirmed name to the file, beside writing the same bytes, already
// encoded, to a new file that is flushed, renamed over the old one, and
// its folder flushed: the disk's part of a durable replacement, each from
// the same old file, out of the page cache, on a flushed disk. Then, each
// in a fresh process, the peak memory of a Generate and of a Save that the
// view's capacity stops.

#include "BenchWord.h"
#include "ListFile.h"
#include "PeakMemory.h"
#include "RatioReporter.h"
#include "Unit1.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace {

// Closes every message box as soon as it is shown.
class BoxDismisser : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *box = qobject_cast<QMessageBox *>(watched))
                QMetaObject::invokeMethod(box, &QDialog::accept, Qt::QueuedConnection);
        }
        return false;
    }
};

struct Window {
    TForm1 form;
    QLineEdit *edit = form.findChild<QLineEdit *>(QStringLiteral("Edit1"));
    QPushButton *button = form.findChild<QPushButton *>(QStringLiteral("Button1"));
    QPlainTextEdit *view = form.findChild<QPlainTextEdit *>(QStringLiteral("RichEdit1"));

    Window() { form.show(); }
};

// Made in main(), after the application object and gone before it.
std::unique_ptr<Window> theWindow;

Window &TheWindow()
{
    return *theWindow;
}

void BM_Generate(benchmark::State &state)
{
    Window &window = TheWindow();
    window.edit->setText(QString::fromLatin1(WordOf(int(state.range(0)))));
    for (auto _ : state) {
        window.button->click();
        QCoreApplication::processEvents();
    }
    state.counters["lines"] = double(window.view->document()->blockCount() - 1);
}

void BM_SetPlainText(benchmark::State &state)
{
    Window &window = TheWindow();
    window.edit->setText(QString::fromLatin1(WordOf(int(state.range(0)))));
    window.button->click();
    const QString text = window.view->toPlainText();
    for (auto _ : state) {
        window.view->clear();
        window.view->setPlainText(text);
        QCoreApplication::processEvents();
    }
}

QString ListFileName()
{
    return QDir::temp().filePath(QStringLiteral("typonaut-window-bench.txt"));
}

// Each Save and each bare write starts from the same state, outside the
// clock: the old list on the disk as a run leaves it, none of it in the
// page cache, and nothing left dirty on the file system, which others'
// writes on a shared machine would otherwise add to our fsync.
void Settle(benchmark::State &state, const QByteArray &bytes)
{
    state.PauseTiming();
    const QByteArray name = QFile::encodeName(ListFileName());
    int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        QFile file(ListFileName());
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            state.SkipWithError("the old list could not be written");
        file.close();
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    }
    if (fd >= 0) {
        ::syncfs(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
    state.ResumeTiming();
}

void BM_Save(benchmark::State &state)
{
    Window &window = TheWindow();
    window.edit->setText(QString::fromLatin1(WordOf(int(state.range(0)))));
    window.button->click();
    const QByteArray bytes = ListFileBytes(*window.view->document());
    for (auto _ : state) {
        Settle(state, bytes);
        SaveListFile(ListFileName(), *window.view->document());
    }
    QFile::remove(ListFileName());
}

void BM_BareWrite(benchmark::State &state)
{
    Window &window = TheWindow();
    window.edit->setText(QString::fromLatin1(WordOf(int(state.range(0)))));
    window.button->click();
    const QByteArray bytes = ListFileBytes(*window.view->document());
    const QByteArray name = QFile::encodeName(ListFileName());
    const QByteArray temporary = name + ".new";
    const QByteArray folder = QFile::encodeName(QDir::tempPath());
    for (auto _ : state) {
        Settle(state, bytes);
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const bool written = fd >= 0 && ::write(fd, bytes.constData(), std::size_t(bytes.size())) == bytes.size()
                             && ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool replaced = written && ::rename(temporary.constData(), name.constData()) == 0 && dir >= 0
                              && ::fsync(dir) == 0;
        if (dir >= 0)
            ::close(dir);
        if (!replaced)
            state.SkipWithError("the bare write failed");
    }
    QFile::remove(ListFileName());
}

BENCHMARK(BM_Generate)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_SetPlainText)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
// At 480 characters the list fills the view: a few runs are enough.
BENCHMARK(BM_Generate)->Arg(480)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_SetPlainText)->Arg(480)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
// A write and fsync of 67 MB on a shared disk: more runs.
BENCHMARK(BM_Save)->Arg(480)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6)->Repetitions(15);
BENCHMARK(BM_BareWrite)->Arg(480)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6)->Repetitions(15);

// One refused run, then a Save of what it left, in a fresh process so that
// the peaks are their own.
void PeaksAtCapacity(int length)
{
    Window &window = TheWindow();
    window.edit->setText(QString(length, u'q'));
    window.button->click();
    QCoreApplication::processEvents();
    const double generatePeak = PeakMegabytes();
    const double viewOwn = ResidentMegabytes();
    std::printf("generate peak memory at capacity, %d-character word, %lld lines in the view: %.0f MB\n", length,
                static_cast<long long>(window.view->document()->blockCount() - 1), generatePeak);

    if (!ResetPeak())
        return;
    SaveListFile(ListFileName(), *window.view->document());
    QFile::remove(ListFileName());
    std::printf("save peak memory at capacity, %d-character word: %.0f MB, %.0f MB above the view's own %.0f MB\n",
                length, PeakMegabytes(), PeakMegabytes() - viewOwn, viewOwn);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    BoxDismisser dismisser;
    app.installEventFilter(&dismisser);
    theWindow = std::make_unique<Window>();
    if (argc == 3 && QByteArray(argv[1]) == "--peak-at-capacity") {
        PeaksAtCapacity(QByteArray(argv[2]).toInt());
        theWindow.reset();
        return 0;
    }

    RatioReporter reporter;
    if (!reporter.RunBenchmarks(argc, argv, 5))
        return 1;
    for (int length : {100, 300, 480})
        reporter.PrintRatio("generate/setPlainText", "BM_Generate", "BM_SetPlainText", length);
    reporter.PrintRatio("save/bare-write", "BM_Save", "BM_BareWrite", 480);

    std::fflush(stdout);
    for (const char *length : {"480", "32767"}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--peak-at-capacity"), QLatin1String(length)});
        child.waitForFinished(-1);
    }
    theWindow.reset();
    return 0;
}
