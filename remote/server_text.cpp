// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "remote/server_text.h"

namespace corvane {

namespace {

constexpr qsizetype SHOWN_LENGTH = 80;

}  // namespace

std::string printable(const QString& text)
{
    QString out;
    for (const QChar c : text.left(SHOWN_LENGTH))
        out += c.isPrint() ? c : QChar(u' ');
    return out.trimmed().toStdString();
}

}  // namespace corvane
