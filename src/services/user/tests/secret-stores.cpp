#include "secret-stores.h"

namespace usertest {
namespace {

class SecretServiceEnvironment : public testing::Environment
{
public:
    void SetUp() override { service = std::make_unique<settingstest::PrivateSecretService>(); }
    void TearDown() override { service.reset(); }

    std::unique_ptr<settingstest::PrivateSecretService> service;
};

SecretServiceEnvironment *const environment = static_cast<SecretServiceEnvironment *>(
    testing::AddGlobalTestEnvironment(new SecretServiceEnvironment));

} // namespace

const QString &secretServiceError()
{
    static const QString notStarted = QStringLiteral("the secret service was not started");
    return environment->service ? environment->service->error() : notStarted;
}

} // namespace usertest
