// The two sizes of the workspace page: thumbnails and the first-and-last pictures.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// Stores every change of a field at the moment it is typed; there is no cancel. After the
// run the caller asks which stored size now differs from the one shown at opening.
class MainGuiSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit MainGuiSettingsDialog(QWidget *parent = nullptr);
    ~MainGuiSettingsDialog() override;

    bool isImageIconSizeChanged() const;
    bool isFirstAndLastImageSizeChanged() const;

private slots:
    void imageIconSizeChanged();
    void imageIconSizeReset();
    void firstAndLastImageSizeChanged();
    void firstAndLastImageSizeReset();

private:
    int m_initialImageIconSize;
    QLineEdit *m_imageIconSizeEdit;
    QPushButton *m_imageIconSizeResetButton;
    int m_initialFirstAndLastImageSize;
    QLineEdit *m_firstAndLastImageSizeEdit;
    QPushButton *m_firstAndLastImageSizeResetButton;
    QPushButton *m_okButton;
};
