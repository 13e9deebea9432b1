#include "keyringstore.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>

#include "usersettings.h"

namespace tilm {

namespace {
// Runs a keychain job to its end; the job reports through the event loop.
bool runJob(QKeychain::Job& job) {
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    return job.error() == QKeychain::NoError;
}
}  // namespace

bool KeyringStore::store(const QString& key, const QString& secret) {
    QKeychain::WritePasswordJob job(ProgramTitle());
    job.setAutoDelete(false);
    job.setKey(key);
    job.setTextData(secret);
    return runJob(job);
}

bool KeyringStore::retrieve(const QString& key, QString* secret) {
    QKeychain::ReadPasswordJob job(ProgramTitle());
    job.setAutoDelete(false);
    job.setKey(key);
    if (!runJob(job)) return false;
    *secret = job.textData();
    return true;
}

}  // namespace tilm
