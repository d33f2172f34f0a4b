// The pre-flight check's report window ("Ön Kontrol"): every problem that stops the run, one a line, to read,
// copy or save as a text file before fixing them in the old program.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <functional>

namespace gui {

class OnKontrolF : public QDialog {
    Q_OBJECT
public:
    explicit OnKontrolF(QWidget* parent = nullptr);

    void setReport(const QString& text);

    QLabel* Baslik;
    QLabel* Durum;  // where the report was saved, or why it could not be
    QPlainTextEdit* Memo1;
    QPushButton *KopyalaButton, *KaydetButton, *KapatButton;

    // Asks where to save the report; empty when the operator cancels. A file dialog unless replaced.
    std::function<QString()> chooseFile;

public slots:
    void KopyalaClick();
    void KaydetClick();

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace gui
