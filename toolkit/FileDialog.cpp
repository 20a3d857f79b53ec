/*
 * Shows a modal Qt open or save dialog over the host widget of the window behind owner, or with no
 * parent when the handle matches no window. It returns the first chosen path, or an empty string
 * when the dialog is cancelled.
 */
#include "toolkit/FileDialog.h"

#include <QFileDialog>
#include <filesystem>

#include "toolkit/WindowBase.h"
#include "toolkit/WindowMessages.h"

std::string ShowFileDialog(DuiLib::HWND owner, bool save, const std::string& nameFilter,
                           const std::string& defaultSuffix, const std::string& startPath) {
    DuiLib::CWindowWnd* window = DuiLib::FromHandle(owner);
    QFileDialog dialog(window ? window->GetHostWidget() : nullptr);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(QString::fromStdString(nameFilter));
    if (save) dialog.setDefaultSuffix(QString::fromStdString(defaultSuffix));
    // With no trailing "/", the path is split: "/data/p.json" opens in "/data" with "p.json"
    // already chosen.
    if (!startPath.empty() && startPath.back() == '/') {
        dialog.setDirectory(QString::fromStdString(startPath));
    } else if (!startPath.empty()) {
        const std::filesystem::path start(startPath);
        dialog.setDirectory(QString::fromStdString(start.parent_path().string()));
        dialog.selectFile(QString::fromStdString(start.filename().string()));
    }
    // Both a rejected dialog and an empty selection give "".
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front().toStdString();
}
