/*
 * Checks an address typed by the user in steps, from empty text through syntax and scheme to the
 * missing host or path, and returns the message for the first step that fails.
 */
#include "remote_url_check.h"

#include <QUrl>

namespace corvane::ui {

QString remote_url_problem(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Enter the address the profile is downloaded from.");
    // Strict mode reports malformed text instead of repairing it. A bare list.txt still parses as
    // a valid relative URL, which is why the empty scheme is tested too.
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || scheme.isEmpty())
        return QStringLiteral("\"%1\" is not a complete address. It must begin with https://, http:// or file://.")
            .arg(trimmed);
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("file"))
        return QStringLiteral("Remote profiles come only from https://, http:// or file:// addresses, not %1://.")
            .arg(scheme);
    if (scheme == QLatin1String("file")) {
        // A local file address has no host, so its path is checked instead.
        if (url.path().isEmpty())
            return QStringLiteral("\"%1\" names no file.").arg(trimmed);
    } else if (url.host().isEmpty()) {
        return QStringLiteral("\"%1\" names no server.").arg(trimmed);
    }
    return {};
}

}  // namespace corvane::ui
