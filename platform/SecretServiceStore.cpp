#include "platform/SecretServiceStore.h"

#include <QMetaObject>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace platform {
namespace {

enum class JobKind { Read, Write, Remove };

KeyStoreAnswer AnswerOf(const QKeychain::Job& job, JobKind kind) {
    const std::string reason = job.errorString().toStdString();
    switch (job.error()) {
        case QKeychain::NoError:
            break;
        case QKeychain::EntryNotFound:
            // Nothing to remove is what a removal wants.
            if (kind == JobKind::Remove) {
                break;
            }
            return {KeyStoreOutcome::NotFound, {}, {}};
        case QKeychain::AccessDeniedByUser:
        case QKeychain::AccessDenied:
        case QKeychain::CouldNotDeleteEntry:
            return {KeyStoreOutcome::Refused, {}, reason};
        case QKeychain::NoBackendAvailable:
        case QKeychain::NotImplemented:
        case QKeychain::OtherError:
            // QtKeychain says "OtherError" with the D-Bus reason when no Secret Service is on the
            // session bus, or there is no session bus at all.
            return {KeyStoreOutcome::NoStore, {}, reason};
    }
    KeyStoreAnswer done{KeyStoreOutcome::Done, {}, {}};
    if (kind == JobKind::Read) {
        if (const auto* read = qobject_cast<const QKeychain::ReadPasswordJob*>(&job)) {
            done.secret = read->textData().toStdString();
        }
    }
    return done;
}

// Starts the job and answers once: when it ends, or when the wait is over, whichever is first.
// Nothing is answered once the store, and with it the context, is gone.
void Run(QKeychain::Job* job, JobKind kind, QObject* context, int waitMs, KeyStoreDone done) {
    auto answered = std::make_shared<bool>(false);
    auto answer = [answered, done = std::move(done)](const KeyStoreAnswer& outcome) {
        if (*answered) {
            return;
        }
        *answered = true;
        done(outcome);
    };
    // Never the insecure fallback: without a store a secret is kept nowhere but in memory.
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    // The job's end is read at once (it deletes itself after), and answered from the event loop,
    // also where the job ends inside start().
    QObject::connect(
        job, &QKeychain::Job::finished, context, [answer, kind, context](QKeychain::Job* finished) {
            QMetaObject::invokeMethod(
                context, [answer, outcome = AnswerOf(*finished, kind)] { answer(outcome); },
                Qt::QueuedConnection);
        });
    QTimer::singleShot(waitMs, context, [answer, waitMs] {
        answer({KeyStoreOutcome::NoStore,
                {},
                "the secret store did not answer within " + std::to_string((waitMs + 999) / 1000) +
                    " s"});
    });
    job->start();
}

}  // namespace

SecretServiceStore::SecretServiceStore(QString service, int waitMs)
    : service_(std::move(service)), waitMs_(waitMs) {}

SecretServiceStore::~SecretServiceStore() = default;

void SecretServiceStore::Read(const std::string& name, KeyStoreDone done) {
    auto* job = new QKeychain::ReadPasswordJob(service_);
    job->setKey(QString::fromStdString(name));
    Run(job, JobKind::Read, &answers_, waitMs_, std::move(done));
}

void SecretServiceStore::Write(const std::string& name, const std::string& secret,
                               KeyStoreDone done) {
    auto* job = new QKeychain::WritePasswordJob(service_);
    job->setKey(QString::fromStdString(name));
    job->setTextData(QString::fromStdString(secret));
    Run(job, JobKind::Write, &answers_, waitMs_, std::move(done));
}

void SecretServiceStore::Remove(const std::string& name, KeyStoreDone done) {
    auto* job = new QKeychain::DeletePasswordJob(service_);
    job->setKey(QString::fromStdString(name));
    Run(job, JobKind::Remove, &answers_, waitMs_, std::move(done));
}

}  // namespace platform
