// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QKeySequence>

// The window's keyboard shortcuts, shared by the window's actions and the row menu that shows them.
// Standard keys where the platform has one.
namespace corvane::ui::shortcuts {

inline QKeySequence new_profile()
{
    return QKeySequence(QKeySequence::New);
}
inline QKeySequence new_remote_profile()
{
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N);
}
inline QKeySequence rename()
{
    return QKeySequence(Qt::Key_F2);
}
inline QKeySequence remove()
{
    return QKeySequence(QKeySequence::Delete);
}
inline QKeySequence duplicate()
{
    return QKeySequence(Qt::CTRL | Qt::Key_D);
}
inline QKeySequence toggle()
{
    return QKeySequence(Qt::CTRL | Qt::Key_E);
}
inline QKeySequence save_now()
{
    return QKeySequence(QKeySequence::Save);
}
// Platforms without a standard Quit key (Windows key bindings) still get the usual one.
inline QKeySequence quit()
{
    const QKeySequence standard(QKeySequence::Quit);
    return standard.isEmpty() ? QKeySequence(Qt::CTRL | Qt::Key_Q) : standard;
}
inline QKeySequence try_again()
{
    return QKeySequence(Qt::CTRL | Qt::Key_R);
}
// Ctrl+H is Replace.
inline QKeySequence history()
{
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H);
}

}  // namespace corvane::ui::shortcuts
