// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "remote/trusted_certificates.h"

#include <QSslCertificate>
#include <QSslConfiguration>

namespace corvane {

// Joins the PEM text of each CA certificate in Qt's default TLS configuration; a Qt built without
// TLS gives an empty string.
std::string added_trusted_certificates()
{
    std::string pem;
#if QT_CONFIG(ssl)
    for (const QSslCertificate& certificate : QSslConfiguration::defaultConfiguration().caCertificates())
        pem += certificate.toPem().toStdString();
#endif
    return pem;
}

}  // namespace corvane
