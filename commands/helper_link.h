// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "commands/hosts_sync.h"
#include "core/history/packed_text.h"
#include "writer/client/helper_client.h"
#include "writer/client/helper_exchange.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QSocketNotifier;

namespace corvane::ui {

// The window's link to the helper. It never blocks the event loop: a text goes out through a
// non-blocking socket driven by socket notifiers, within a deadline. At most one text is in flight;
// a text asked for meanwhile waits, and only the latest one is sent. Until the helper has answered a
// probe once, a text waits too, and goes out as soon as a probe succeeds. As the sync pipeline's
// transport, its report of a written text is what the window records.
class HelperLink final : public QObject, public commands::LaterTransport {
    Q_OBJECT

public:
    struct Report {
        enum class Kind {
            waiting_for_helper,  // kept until the helper answers a probe; description: the last probe failure
            slow,                // sent, no answer yet after the short moment
            written,             // the helper wrote it
            refused,             // the helper, or the size check, refused it; description says why
            failed,              // not delivered, or no answer in time; description says why
        };
        Kind kind;
        QString description;
        // With written, refused and failed: the text that was sent and what caused it, valid during
        // the report only.
        const history::PackedText* text = nullptr;
        std::string_view cause;
    };

    HelperLink(writer::HelperClient client, std::chrono::milliseconds answer_deadline,
               std::chrono::milliseconds slow_after, std::function<void(const Report&)> on_report,
               QObject* parent = nullptr);
    ~HelperLink() override;

    const writer::HelperClient& client() const { return client_; }

    // A probe (never waits). After the first success, texts go out as they come.
    Status probe();
    // Sends the text that waited for the helper's first answer, if any.
    void send_waiting();
    // cause says what the user did ("Enabled Dev"); causes of texts that never went out because a
    // later one replaced them are joined to the later one's. The text stays packed until it has
    // gone out and been reported.
    void sync(history::PackedText text, std::string cause = {});
    void send(history::PackedText text, std::string cause) override { sync(std::move(text), std::move(cause)); }
    bool idle() const { return !exchange_ && !waiting_; }

    // The close path: finishes sending what is in flight and what waits, without waiting for the
    // answers (nobody would see them), then sends the stop word; all within deadline.
    void finish_and_stop(std::chrono::milliseconds deadline);

private:
    struct Pending {
        history::PackedText text;
        std::string cause;
    };

    void start(Pending pending);
    void drive(writer::HelperExchange::Need need);
    void on_socket_ready();
    void on_deadline();
    void complete();
    void report(Report::Kind kind, const std::string& description, const Pending* sent = nullptr);
    void set_waiting(Pending pending);
    // Drives the exchange with poll() until every byte is out or the time runs out.
    void send_out(std::chrono::steady_clock::time_point end);

    writer::HelperClient client_;
    std::chrono::milliseconds answer_deadline_;
    std::function<void(const Report&)> on_report_;
    bool helper_answered_ = false;
    std::string last_probe_failure_;

    std::unique_ptr<writer::HelperExchange> exchange_;
    writer::HelperExchange::Need need_ = writer::HelperExchange::Need::nothing;
    std::optional<Pending> waiting_;
    Pending in_flight_;  // the exchange sends from this text
    QPointer<QSocketNotifier> notifier_;
    QTimer retry_;
    QTimer deadline_;
    QTimer slow_;
};

}  // namespace corvane::ui
