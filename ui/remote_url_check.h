#pragma once

#include <QString>

namespace corvane::ui {

// Why the text cannot be a remote profile's address, for the user; empty when it can. Only http,
// https and file addresses are fetched.
QString remote_url_problem(const QString& text);

}  // namespace corvane::ui
