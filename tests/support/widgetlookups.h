// Reading and driving list widgets and dialog buttons the way a user does, for the widget
// tests.
#pragma once

#include "tests/support/modaldriver.h"

#include <QDialog>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>

#include <functional>

inline QStringList texts(const QListWidget *list)
{
    QStringList result;
    for (int row = 0; row < list->count(); ++row)
        result << list->item(row)->text();
    return result;
}

inline QStringList selectedTexts(const QListWidget *list)
{
    QStringList result;
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->isSelected())
            result << list->item(row)->text();
    }
    return result;
}

// Selects rows first..last as one range, as a Shift click does.
inline void selectRows(QListWidget *list, int first, int last)
{
    list->selectionModel()->select(QItemSelection(list->model()->index(first, 0),
                                                  list->model()->index(last, 0)),
                                   QItemSelectionModel::ClearAndSelect);
}

inline void selectAll(QListWidget *list)
{
    if (list->count() > 0)
        selectRows(list, 0, list->count() - 1);
}

// Clicks a dialog's named button, or rejects a dialog that has none (the wrong dialog came
// up; what the test recorded shows it).
inline void clickButton(QWidget *dialog, const char *name)
{
    if (auto *button = dialog->findChild<QPushButton *>(QLatin1StringView(name)))
        button->click();
    else if (auto *d = qobject_cast<QDialog *>(dialog))
        d->reject();
}

// A step for the "Rename files" preview: records its lines, then runs extra (to change the
// folder behind the preview's back) and clicks the named button. Another dialog in its
// place is recorded as a line that names it.
inline DialogStep answerPreview(QStringList &lines, const char *button, std::function<void()> extra = {})
{
    return [&lines, button, extra](QWidget *dialog) {
        if (dialog->windowTitle() != QLatin1String("Rename files")) {
            lines << QStringLiteral("<not the preview: %1>").arg(dialog->windowTitle());
        } else if (auto *list = dialog->findChild<QListWidget *>(QStringLiteral("previewList"))) {
            lines = texts(list);
        }
        if (extra)
            extra();
        clickButton(dialog, button);
    };
}
