#pragma once
// Events that only draw: a picture's frame timer and the repaints it asks for. They change nothing
// a watcher of the program's state could see, so such watchers (one that looks for changes a while
// after anything happens) skip them, and an animated picture alone keeps nothing else awake.
class QEvent;
class QObject;

namespace DuiLib {

// The object's timer events and queued calls only draw. UI thread only.
void MarkDrawingOnly(QObject* object);
bool IsDrawingOnly(const QObject* watched, const QEvent* event);

}  // namespace DuiLib
