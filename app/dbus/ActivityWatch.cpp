/*
 * Runs a check a set interval after application activity: while watching, an application-wide
 * event filter starts a single-shot timer on a counted event whenever the timer is idle, and the
 * timeout calls the check. Events during a running interval never postpone it. Start also arms the
 * timer; Stop and the destructor remove the filter and stop it.
 */
#include "app/dbus/ActivityWatch.h"

#include <QCoreApplication>

#include "toolkit/DrawingOnly.h"

CActivityWatch::CActivityWatch(int intervalMs, std::function<void()> check) : check_(std::move(check)) {
    timer_.setSingleShot(true);
    timer_.setInterval(intervalMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { check_(); });
}

CActivityWatch::~CActivityWatch() { Stop(); }

void CActivityWatch::Start() {
    // A second Start neither installs the filter twice nor restarts the running timer.
    if (watching_) return;
    watching_ = true;
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
    timer_.start();
}

void CActivityWatch::Stop() {
    if (!watching_) return;
    watching_ = false;
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    timer_.stop();
}

bool CActivityWatch::eventFilter(QObject* watched, QEvent* event) {
    // The check's own timer is no activity: an idle manager would otherwise look forever. Nor is
    // an animated picture's drawing.
    if (watched != &timer_ && !timer_.isActive() && !DuiLib::IsDrawingOnly(watched, event)) timer_.start();
    return QObject::eventFilter(watched, event);
}
