/*
 * Builds the whole page once, in the constructor: icon, text labels read from the version block,
 * then two links. Nothing is refreshed later, and the widgets are children of the page, so Qt
 * deletes them with it.
 */
#include "CAboutPage.h"

#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

#include "app/CLinkLabel.h"
#include "app/TreeIcons.h"
#include "version/ProgramVersionBlock.h"

namespace {
QLabel* AddLabel(QWidget* page, QVBoxLayout* layout, const char* name, const std::string& text) {
    auto* label = new QLabel(QString::fromStdString(text), page);
    label->setObjectName(name);
    // Without this Qt guesses the format, and text that looks like markup would be rendered as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    layout->addWidget(label);
    return label;
}
}  // namespace

CAboutPage::CAboutPage(QWidget* parent) : QWidget(parent) {
    setObjectName("tshApp");
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    auto* image = new QLabel(this);
    image->setObjectName("imgApp");
    image->setPixmap(ProgramIcon().pixmap(64, 64));
    layout->addWidget(image);
    AddLabel(this, layout, "lblProductName", ProgramVersionValue("ProductName"))->hide();
    QLabel* description =
        AddLabel(this, layout, "lblProductDescription", ProgramVersionValue("FileDescription"));
    QFont big = description->font();
    // Scales the inherited size, so the heading follows the desktop font: 10 points become 15.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    description->setFont(big);
    AddLabel(this, layout, "lblVersion", FormatVersionText(ProgramVersionValue("FileVersion")));
    AddLabel(this, layout, "lblCopyright", ProgramVersionValue("LegalCopyright"));
    AddLabel(this, layout, "lblComments", ProgramVersionValue("Comments"));

    const QUrl mail(QString::fromStdString(ProgramVersionValue("ServiceMail")));
    auto* mailTo = new CLinkLabel(this);
    mailTo->setObjectName("lblMailTo");
    // For a mailto URL path() is the bare address without the scheme, so the label reads cleanly
    // while the link keeps the full URL.
    mailTo->SetLink(mail.path(), mail);
    layout->addWidget(mailTo);
    const QUrl web(QString::fromStdString(ProgramVersionValue("WebPage")));
    auto* url = new CLinkLabel(this);
    url->setObjectName("lblURL");
    url->SetLink(web.toString(), web);
    layout->addWidget(url);
    // Takes up the spare height, which keeps the rows together at the top.
    layout->addStretch(1);
}
