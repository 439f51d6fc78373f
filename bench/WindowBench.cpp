// The whole Generate command on the real window, beside one bare
// setPlainText of the same final text: the widget's own floor. Run with
// --peak-at-capacity to print the peak memory of runs that the view's
// capacity stops.

#include "BenchWord.h"
#include "RatioReporter.h"
#include "Unit1.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>

#include <sys/resource.h>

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

BENCHMARK(BM_Generate)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SetPlainText)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One refused run in a fresh process, so that the peak is its own.
void PeakAtCapacity(int length)
{
    Window &window = TheWindow();
    window.edit->setText(QString(length, u'q'));
    window.button->click();
    QCoreApplication::processEvents();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory at capacity, %d-character word, %lld lines in the view: %.0f MB\n", length,
                static_cast<long long>(window.view->document()->blockCount() - 1), usage.ru_maxrss / 1024.0);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    BoxDismisser dismisser;
    app.installEventFilter(&dismisser);
    theWindow = std::make_unique<Window>();
    if (argc == 3 && QByteArray(argv[1]) == "--peak-at-capacity") {
        PeakAtCapacity(QByteArray(argv[2]).toInt());
        theWindow.reset();
        return 0;
    }

    RatioReporter reporter;
    if (!reporter.RunBenchmarks(argc, argv, 3))
        return 1;
    for (int length : {100, 300})
        reporter.PrintRatio("generate/setPlainText", "BM_Generate", "BM_SetPlainText", length);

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
