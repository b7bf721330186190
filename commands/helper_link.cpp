// SPDX-FileCopyrightText: 2026 The Corvane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "commands/helper_link.h"

#include "commands/qt_text.h"

#include <QSocketNotifier>

#include <poll.h>

#include <utility>

namespace corvane::ui {

namespace {

using Need = writer::HelperExchange::Need;

// A full queue at the helper clears as soon as it takes the next connection.
constexpr std::chrono::milliseconds RETRY_PAUSE(20);

}  // namespace

// Sets up three single-shot timers: one to step again after a pause, one to give up on the answer,
// and one to say that it is slow. The slow one only reports; the exchange goes on. Their handlers
// do nothing when no exchange is under way.
HelperLink::HelperLink(writer::HelperClient client, std::chrono::milliseconds answer_deadline,
                       std::chrono::milliseconds slow_after, std::function<void(const Report&)> on_report,
                       QObject* parent)
    : QObject(parent), client_(std::move(client)), answer_deadline_(answer_deadline), on_report_(std::move(on_report))
{
    retry_.setSingleShot(true);
    retry_.setInterval(RETRY_PAUSE);
    connect(&retry_, &QTimer::timeout, this, [this] {
        if (exchange_)
            drive(exchange_->step());
    });
    deadline_.setSingleShot(true);
    deadline_.setInterval(answer_deadline);
    connect(&deadline_, &QTimer::timeout, this, &HelperLink::on_deadline);
    slow_.setSingleShot(true);
    slow_.setInterval(slow_after);
    connect(&slow_, &QTimer::timeout, this, [this] {
        if (exchange_)
            report(Report::Kind::slow, {});
    });
}

HelperLink::~HelperLink() = default;

// The first success opens the way for sync to send directly. It does not send a text that is
// already waiting; that takes a call to send_waiting. The last failure is kept as the explanation
// sync reports while it waits.
Status HelperLink::probe()
{
    Status probed = client_.probe();
    if (!probed) {
        last_probe_failure_ = probed.error();
        return probed;
    }
    helper_answered_ = true;
    return probed;
}

void HelperLink::send_waiting()
{
    if (helper_answered_ && waiting_ && !exchange_) {
        Pending pending = std::move(*waiting_);
        // Emptied before start, because the exchange can finish inside that call and complete
        // would then find the same text still waiting.
        waiting_.reset();
        start(std::move(pending));
    }
}

void HelperLink::set_waiting(Pending pending)
{
    // The waiting text is replaced, but what caused it still happened: its cause goes along.
    if (waiting_ && !waiting_->cause.empty() && waiting_->cause != pending.cause) {
        // Waiting cause "A" and new cause "B" become "A; B". A new cause that already contains the
        // waiting one is kept as it is, and an empty one takes over "A".
        const bool already_named = pending.cause.find(waiting_->cause) != std::string::npos;
        if (!already_named)
            pending.cause = pending.cause.empty() ? waiting_->cause : waiting_->cause + "; " + pending.cause;
    }
    waiting_ = std::move(pending);
}

// At most one exchange runs at a time. Until the helper has answered a probe, or while an exchange
// is running, the text is parked in the single waiting slot; only the first case is reported.
void HelperLink::sync(history::PackedText text, std::string cause)
{
    if (!helper_answered_) {
        set_waiting(Pending{std::move(text), std::move(cause)});
        report(Report::Kind::waiting_for_helper, last_probe_failure_);
        return;
    }
    if (exchange_) {
        set_waiting(
            Pending{std::move(text), std::move(cause)});  // the text in flight is older; only the latest matters
        return;
    }
    start(Pending{std::move(text), std::move(cause)});
}

void HelperLink::start(Pending pending)
{
    // The text moves into in_flight_ first because the reader below is built from it there. It
    // stays until complete takes it out for the report.
    in_flight_ = std::move(pending);
    exchange_ = std::make_unique<writer::HelperExchange>(
        client_, std::make_unique<history::PackedText::Reader>(in_flight_.text));
    deadline_.start();
    slow_.start();
    // The first step runs at once and may already end the exchange, so the report can arrive
    // before start returns.
    drive(exchange_->step());
}

// Turns what the exchange needs next into one event to wait for: a timer, a socket notifier, or
// the end.
void HelperLink::drive(Need need)
{
    need_ = need;
    if (notifier_) {
        notifier_->setEnabled(false);
        // This can run inside the notifier's own activated signal, so it is disabled now and
        // deleted later from the event loop. A fresh one is made for each wait, as the direction
        // may have changed.
        notifier_->deleteLater();
        notifier_.clear();
    }
    switch (need) {
    case Need::nothing:
        complete();
        return;
    case Need::retry_later:
        retry_.start();
        return;
    case Need::writable:
    case Need::readable:
        notifier_ = new QSocketNotifier(static_cast<qintptr>(exchange_->fd()),
                                        need == Need::writable ? QSocketNotifier::Write : QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &HelperLink::on_socket_ready);
        return;
    }
}

void HelperLink::on_socket_ready()
{
    if (exchange_)
        drive(exchange_->step());
}

void HelperLink::on_deadline()
{
    if (!exchange_)
        return;
    // Abandoning gives the exchange its error, and driving it with nothing left to do sends the
    // timeout through the same path as any other ending. The text counts whole seconds: 30000 ms
    // reads as 30 s.
    exchange_->abandon("the background helper did not answer within " +
                       std::to_string(answer_deadline_.count() / 1000) + " s; the hosts file may not have changed");
    drive(Need::nothing);
}

void HelperLink::complete()
{
    retry_.stop();
    deadline_.stop();
    slow_.stop();
    // The result is taken before the exchange is dropped, and the exchange is dropped before
    // reporting, so a callback that calls sync can start the next one straight away.
    const writer::SendResult result = exchange_->result();
    exchange_.reset();
    const Pending sent = std::exchange(in_flight_, Pending{});
    if (result)
        report(Report::Kind::written, {}, &sent);
    else if (result.error().kind == writer::SendError::Kind::refused)
        report(Report::Kind::refused, result.error().description, &sent);
    else
        report(Report::Kind::failed, result.error().description, &sent);
    // exchange_ is tested again because the callback may have started a new exchange.
    if (waiting_ && !exchange_) {
        Pending pending = std::move(*waiting_);
        waiting_.reset();
        start(std::move(pending));
    }
}

void HelperLink::report(Report::Kind kind, const std::string& description, const Pending* sent)
{
    if (!on_report_)
        return;
    Report message{kind, to_qstring(description), {}, {}};
    if (sent != nullptr) {
        // Points at the caller's local copy, so the text is valid only during the callback; a
        // receiver that wants to keep it must copy it. Reports without a sent text leave it null.
        message.text = &sent->text;
        message.cause = sent->cause;
    }
    on_report_(message);
}

// Drives the exchange by blocking instead of through the event loop, until the bytes are out or
// the time is up. It then drops the exchange without a report.
void HelperLink::send_out(std::chrono::steady_clock::time_point end)
{
    auto remaining = [&] {
        // Rounding up turns the last 0.4 ms into 1, so poll still waits instead of spinning. The
        // floor of 0 matters because poll takes a negative timeout as no limit.
        return std::max(std::chrono::milliseconds(0),
                        std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()));
    };
    // Once every byte is out the helper writes the text whether or not anyone reads its answer.
    while (exchange_ && need_ != Need::nothing && need_ != Need::readable && remaining().count() > 0) {
        if (need_ == Need::retry_later) {
            ::poll(nullptr, 0, static_cast<int>(RETRY_PAUSE.count()));
        } else {
            pollfd watched{exchange_->fd(), POLLOUT, 0};
            ::poll(&watched, 1, static_cast<int>(remaining().count()));
        }
        need_ = exchange_->step();
    }
    exchange_.reset();
}

// The last call before shutdown: one deadline covers first the text in flight and then the waiting
// one, so the newest text goes out last. Timers and notifier are stopped first, so that nothing
// but send_out steps the exchange.
void HelperLink::finish_and_stop(std::chrono::milliseconds deadline)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + deadline;
    retry_.stop();
    deadline_.stop();
    slow_.stop();
    if (notifier_) {
        notifier_->setEnabled(false);
        notifier_->deleteLater();
        notifier_.clear();
    }
    send_out(end);
    if (waiting_ && Clock::now() < end) {
        exchange_ = std::make_unique<writer::HelperExchange>(
            client_, std::make_unique<history::PackedText::Reader>(waiting_->text), false);
        // The first step sets need_, which send_out reads before it does anything.
        need_ = exchange_->step();
        send_out(end);
    }
    waiting_.reset();
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
    // The stop request gets at least 500 ms even when sending used up the deadline: with 200 ms
    // left it still gets 500, so the whole call can run past the deadline.
    client_.send_stop(std::max(left, std::chrono::milliseconds(500)));
}

}  // namespace corvane::ui
