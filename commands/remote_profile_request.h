// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/remote/remote_profile.h"

#include <QString>

namespace corvane::ui {

// What New Remote Profile asks for. New remote profiles refresh daily and are block lists unless the
// user says otherwise.
struct RemoteProfileRequest {
    QString name;
    QString url;
    RefreshInterval every = RefreshInterval::Daily;
    bool block_list = true;

    bool operator==(const RemoteProfileRequest&) const = default;
};

}  // namespace corvane::ui
