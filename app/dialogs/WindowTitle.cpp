/*
 * Stores a language key as a property on a window's host widget and sets the title from that key's
 * current text. RefreshWindowTitles repeats this for every top-level widget.
 */
#include "app/dialogs/WindowTitle.h"

#include <QApplication>
#include <QString>
#include <QVariant>
#include <QWidget>

#include "toolkit/ResourceManager.h"
#include "toolkit/WindowBase.h"

namespace {
constexpr const char kTitleKeyProperty[] = "zorvTitleKey";

void ShowTitle(QWidget& host) {
    const std::string key = host.property(kTitleKeyProperty).toString().toStdString();
    // Widgets without a key keep their title.
    if (!key.empty()) host.setWindowTitle(QString::fromStdString(DuiLib::CResourceManager::GetInstance()->GetText(key)));
}
}  // namespace

void SetWindowTitleKey(DuiLib::CWindowWnd& window, const std::string& textKey) {
    QWidget* host = window.GetHostWidget();
    if (!host) return;
    host->setProperty(kTitleKeyProperty, QString::fromStdString(textKey));
    ShowTitle(*host);
}

void RefreshWindowTitles() {
    for (QWidget* widget : QApplication::topLevelWidgets()) ShowTitle(*widget);
}
