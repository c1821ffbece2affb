// Editing one user-defined command or viewer: program, argument templates and, per kind,
// name and shortcut or filter. The dialogs store nothing; their caller reads the values
// after "Ok".
#pragma once

#include <QDialog>
#include <QStringList>

class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class EditSlideshowExecuteDialog : public QDialog
{
    Q_OBJECT
public:
    EditSlideshowExecuteDialog(const QString &program, const QStringList &arguments, QWidget *parent);

    QString program() const;
    QStringList arguments() const;

protected slots:
    // Enables "Ok" exactly while the fields are complete.
    virtual void textChanged() = 0;
    virtual void ShowContextMenu(const QPoint &pos) = 0;
    // Appends, in order, the placeholders the argument dialog offers as buttons.
    virtual void availablePlaceholders(QStringList &list) = 0;

protected:
    // Stacks the subclass's own fields, each a line edit in a group box of the given
    // title, above "Program", "Arguments" and the "Ok"/"Cancel" row. The first field has
    // the focus, Tab leads from field to field and on to the program, and every field
    // re-checks "Ok" as it changes.
    void stackLayout(const QList<std::pair<QString, QLineEdit *>> &ownFields);
    QPushButton *okButton() const { return m_okButton; }

private slots:
    void browseProgramCommand();
    void argumentSelectionChanged();
    void addArgumentCommand();
    void editArgumentCommand();
    void removeArgumentCommand();
    void moveArgumentUppCommand();
    void moveArgumentDownCommand();

private:
    int selectedRow() const;
    void moveArgument(int delta);

    QGroupBox *m_programBox;
    QLineEdit *m_programEdit;
    QPushButton *m_browseButton;
    QGroupBox *m_argumentsBox;
    QListWidget *m_argumentList;
    QPushButton *m_addButton;
    QPushButton *m_editButton;
    QPushButton *m_removeButton;
    QPushButton *m_moveUppButton;
    QPushButton *m_moveDownButton;
    QPushButton *m_okButton;
    QPushButton *m_cancelButton;
};

class EditSlideshowUserDefinedCommandDialog : public EditSlideshowExecuteDialog
{
    Q_OBJECT
public:
    EditSlideshowUserDefinedCommandDialog(const QString &name, const QString &shortcut,
                                          const QString &program, const QStringList &arguments,
                                          QWidget *parent);

    QString name() const;
    // The shortcut in its normal form (commands/shortcut.h), empty for none.
    QString shortcut() const;

protected slots:
    void textChanged() override;
    void ShowContextMenu(const QPoint &pos) override;
    void availablePlaceholders(QStringList &list) override;

private:
    QLineEdit *m_nameEdit;
    QLineEdit *m_shortcutEdit;
};

class EditSlideshowUserDefinedViewerDialog : public EditSlideshowExecuteDialog
{
    Q_OBJECT
public:
    EditSlideshowUserDefinedViewerDialog(const QString &filter, const QString &program,
                                         const QStringList &arguments, QWidget *parent);

    QString filter() const;

protected slots:
    void textChanged() override;
    void ShowContextMenu(const QPoint &pos) override;
    void availablePlaceholders(QStringList &list) override;

private:
    QLineEdit *m_filterEdit;
};
