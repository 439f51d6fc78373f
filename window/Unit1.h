/*
 * Joins a Qt window to the Generate command: private overrides let the command read input and
 * write lines, while slots take user actions.
 */
#pragma once

#include "GenerateCommand.h"
#include "RichEditLines.h"

#include <QMainWindow>

#include <memory>

namespace Ui {
class TForm1;
}

// The main window. It provides the window operations that the Generate
// command runs against.
class TForm1 : public QMainWindow, private typonaut::GenerateWindow
{
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);
    // Defined out of line because unique_ptr can delete Ui::TForm1 only where that type is
    // complete.
    ~TForm1() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void Button1Click();
    void Save1Click();
    void Exit1Click();

private:
    // Reached through the GenerateWindow base, to which only members and friends can convert this
    // window.
    std::u16string edit1Text() override;
    void removeAllLines() override;
    void addLine(const typonaut::Entry<char16_t> &line) override;
    std::size_t lineCount() override;
    void setButton1Enabled(bool enabled) override;
    void ShowMessage(const std::string &text) override;

    std::unique_ptr<Ui::TForm1> ui_;
    RichEditLines lines_;
    QString lastSavedName_;
    bool button1HadFocus_ = false;
};
