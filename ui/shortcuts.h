#pragma once

#include <QKeySequence>

// The window's keyboard shortcuts, shared by the window's actions and the row menu that shows them.
// Standard keys where the platform has one.
namespace corvane::ui::shortcuts {

inline QKeySequence new_profile() { return QKeySequence(QKeySequence::New); }
inline QKeySequence rename() { return QKeySequence(Qt::Key_F2); }
inline QKeySequence remove() { return QKeySequence(QKeySequence::Delete); }
inline QKeySequence duplicate() { return QKeySequence(Qt::CTRL | Qt::Key_D); }
inline QKeySequence toggle() { return QKeySequence(Qt::CTRL | Qt::Key_E); }
inline QKeySequence save_now() { return QKeySequence(QKeySequence::Save); }
inline QKeySequence quit() { return QKeySequence(QKeySequence::Quit); }
inline QKeySequence try_again() { return QKeySequence(Qt::CTRL | Qt::Key_R); }

}  // namespace corvane::ui::shortcuts
