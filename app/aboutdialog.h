// The about box, which also serves as the start message with the help topics.
#pragma once

#include <QDialog>

class QCheckBox;
class QDir;

class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    // The start-message form adds the three help topics and "Don't show this message
    // again"; the about form has the help site's button instead. The logo is "logo.jpg"
    // in appDir; without it the logo row stays empty.
    AboutDialog(QWidget *parent, const QDir &appDir, bool startMessage);
    ~AboutDialog() override;

private slots:
    void generalInfo();
    void workingWithTheFiles();
    void slideshow();
    void hideStartMessage();
    void openWeb();

private:
    QCheckBox *m_hideStartMessageCheckBox = nullptr;
};
