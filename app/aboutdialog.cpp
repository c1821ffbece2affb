#include "app/aboutdialog.h"

#include "common/helppage.h"
#include "core/constants.h"
#include "core/settings.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

AboutDialog::AboutDialog(QWidget *parent, const QDir &appDir, bool startMessage)
    : QDialog(parent)
{
    auto *layout = new QVBoxLayout;

    auto *logo = new QLabel(this);
    logo->setObjectName("logoLabel");
    QPixmap logoPixmap;
    if (logoPixmap.load(appDir.absolutePath() + QStringLiteral("/logo.jpg"))) {
        // The picture holds the logo at twice its size: a 200 % screen shows it pixel for
        // pixel, other screens get it reduced smoothly here rather than by the painter.
        const QSize logical = logoPixmap.size() / 2;
        const qreal ratio = qMax(qreal(1), devicePixelRatioF());
        if (!logical.isEmpty()) {
            if (ratio < 2)
                logoPixmap = logoPixmap.scaled((QSizeF(logical) * ratio).toSize(), Qt::KeepAspectRatio,
                                               Qt::SmoothTransformation);
            logoPixmap.setDevicePixelRatio(qreal(logoPixmap.width()) / logical.width());
        }
        logo->setPixmap(logoPixmap);
    }
    layout->addWidget(logo);

    auto *title = new QLabel(QStringLiteral("<h1>") + Kestrune::displayName + u' '
                                 + Kestrune::version + QStringLiteral("</h1>"),
                             this);
    title->setObjectName("titleLabel");
    title->setTextFormat(Qt::RichText);
    layout->addWidget(title, 0, Qt::AlignHCenter);

    QPalette linkPalette = palette();
    linkPalette.setColor(QPalette::ButtonText, Qt::blue);
    // The link-like buttons act when the mouse button goes down. They are no default
    // candidates, so Enter closes the dialog through "Ok" even while one has the focus.
    const auto addLinkButton = [&](const QString &text, const char *name, void (AboutDialog::*slot)()) {
        auto *button = new QPushButton(text, this);
        button->setObjectName(QLatin1StringView(name));
        button->setFlat(true);
        button->setPalette(linkPalette);
        button->setAutoDefault(false);
        connect(button, &QPushButton::pressed, this, slot);
        layout->addWidget(button, 0, Qt::AlignHCenter);
    };

    if (startMessage) {
        addLinkButton(tr("Genelal information"), "generalInfoButton", &AboutDialog::generalInfo);
        addLinkButton(tr("Working with the files"), "workingWithTheFilesButton",
                      &AboutDialog::workingWithTheFiles);
        addLinkButton(tr("Slideshow"), "slideshowButton", &AboutDialog::slideshow);

        m_hideStartMessageCheckBox = new QCheckBox(tr("Don't show this message again"), this);
        m_hideStartMessageCheckBox->setObjectName("hideStartMessageCheckBox");
        connect(m_hideStartMessageCheckBox, &QCheckBox::stateChanged, this,
                &AboutDialog::hideStartMessage);
        layout->addWidget(m_hideStartMessageCheckBox, 0, Qt::AlignLeft);
    } else {
        // Without a help site the button opens the contents of the pages installed with
        // the program, and says so.
        const QString site = helpSiteHost();
        addLinkButton(site.isEmpty() ? tr("Help pages on this computer") : site, "siteButton",
                      &AboutDialog::openWeb);
    }

    auto *okButton = new QPushButton(tr("Ok"), this);
    okButton->setObjectName("okButton");
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(okButton, 0, Qt::AlignRight);

    setLayout(layout);
    setWindowTitle(tr("About"));
}

AboutDialog::~AboutDialog() = default;

void AboutDialog::generalInfo()
{
    openHelpPage(QStringLiteral("general-info"));
}

void AboutDialog::workingWithTheFiles()
{
    openHelpPage(QStringLiteral("working-with-the-files"));
}

void AboutDialog::slideshow()
{
    openHelpPage(QStringLiteral("slideshow"));
}

void AboutDialog::hideStartMessage()
{
    writeHideStartMessage(m_hideStartMessageCheckBox->isChecked());
}

void AboutDialog::openWeb()
{
    openHelpSite();
}
