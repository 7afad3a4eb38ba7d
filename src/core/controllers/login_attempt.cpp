/*
 * Runs one login from the login page and turns every answer or failure into an Outcome plus the
 * text the page shows. login wraps run with the busy counter, the message and the started/finished
 * signals. run asks LoginProvider for a token, lets judge turn refusals into results, stores the
 * token and starts the account load. It then awaits the active and then the holding session loads
 * and opens the dashboard. Failures up to the token write leave nothing stored; a failed queue
 * load keeps the token.
 */
#include "controllers/login_attempt.h"

#include "app/log_categories.h"
#include "app/logging.h"
#include "app/navigator.h"
#include "app/service_registry.h"
#include "app/zarvi_error.h"
#include "controllers/active_sessions_controller.h"
#include "controllers/holding_sessions_controller.h"
#include "controllers/run_detached.h"
#include "controllers/user_controller.h"
#include "net/api_client.h"
#include "net/secure_store.h"

#include <QSysInfo>
#include <optional>

const QString LoginAttempt::kWrongCredentials = QStringLiteral("Usuário ou senha incorretos.");
const QString LoginAttempt::kNoPermission = QStringLiteral("Você não possui permissão para usar o app.");
const QString LoginAttempt::kRequiredField = QStringLiteral("Este campo é obrigatório");

namespace {

const QString kBadAnswer = QStringLiteral("Não foi possível entrar: resposta inesperada do servidor (código %1).");
const QString kUnreachable = QStringLiteral("Não foi possível conectar ao servidor. Verifique sua conexão.");

// Nothing to show for a token; a refusal's outcome and text otherwise.
std::optional<LoginAttempt::Result> judge(const LoginProvider::Answer &answer)
{
    using Outcome = LoginAttempt::Outcome;
    using Kind = LoginProvider::Answer::Kind;
    switch (answer.kind) {
    case Kind::Token: return std::nullopt;
    case Kind::WrongCredentials:
        return LoginAttempt::Result{Outcome::WrongCredentials, LoginAttempt::kWrongCredentials};
    case Kind::NoPermission: return LoginAttempt::Result{Outcome::NoPermission, LoginAttempt::kNoPermission};
    case Kind::BadAnswer: break;
    }
    logLine(lcLogin(), QStringLiteral("Erro ao entrar: a resposta não é um token (código %1)").arg(answer.status));
    return LoginAttempt::Result{Outcome::BadAnswer, kBadAnswer.arg(answer.status)};
}

} // namespace

LoginAttempt::LoginAttempt(ServiceRegistry &registry, QObject *parent)
    : QObject(parent), m_registry(registry), m_provider(*registry.find<ApiClient>()),
      m_store(registry.find<SecureStore>()), m_user(registry.find<UserController>())
{
}

void LoginAttempt::setSessionLoaders(Loader active, Loader holding)
{
    m_loadActive = std::move(active);
    m_loadHolding = std::move(holding);
}

QString LoginAttempt::deviceName()
{
    // A blank or whitespace-only host name falls back to the product name, and both blank give
    // "Windows"; e.g. " desk-01 " gives "desk-01".
    QString name = QSysInfo::machineHostName().trimmed();
    if (name.isEmpty())
        name = QSysInfo::prettyProductName().trimmed();
    return name.isEmpty() ? QStringLiteral("Windows") : name;
}

QString LoginAttempt::fieldError(const QString &text)
{
    // Only an empty text fails; a text of spaces passes.
    return text.isEmpty() ? kRequiredField : QString();
}

QCoro::Task<LoginAttempt::Result> LoginAttempt::login(QString email, QString password, QString device)
{
    // Post-increment, so only the first of overlapping attempts emits busyChanged (0→1), and only
    // the last to finish emits it again (1→0); two attempts give two signals, not four.
    if (m_running++ == 0)
        Q_EMIT busyChanged();
    // Clears the previous attempt's bar before the new one starts, so a LoggedIn or LoadFailed
    // result, whose message is empty, leaves no bar.
    setMessage(QString());
    Q_EMIT started();
    // Placeholder only: both the normal path and the catch overwrite it.
    Result result{Outcome::BadAnswer, {}};
    try {
        result = co_await run(std::move(email), std::move(password), std::move(device));
    } catch (const std::exception &e) {
        // Nothing below is expected to throw past run(); if it does, the flag still drops.
        logFailure(lcLogin(), QStringLiteral("Erro ao entrar: "), e);
        result = {Outcome::BadAnswer, kUnreachable};
    }
    if (!result.message.isEmpty())
        setMessage(result.message);
    if (--m_running == 0)
        Q_EMIT busyChanged();
    Q_EMIT finished(result.outcome);
    co_return result;
}

void LoginAttempt::start(const QString &email, const QString &password)
{
    login(email, password); // never throws: every failure becomes an outcome and a message
}

QCoro::Task<LoginAttempt::Result> LoginAttempt::run(QString email, QString password, QString device)
{
    LoginProvider::Answer answer;
    try {
        answer = co_await m_provider.login(email, password, device);
    } catch (const ZarviError &e) {
        logFailure(lcLogin(), QStringLiteral("Erro ao entrar: "), e);
        co_return Result{Outcome::Unreachable, kUnreachable};
    }
    if (auto refusal = judge(answer))
        co_return *refusal;

    // Passed to Logging::addSecret before the store write and the loads, whose failures are
    // logged.
    Logging::addSecret(answer.token);
    try {
        co_await m_store->write(QStringLiteral("token"), answer.token);
    } catch (const ZarviError &e) {
        logFailure(lcLogin(), QStringLiteral("Erro ao salvar o token: "), e);
        co_return Result{Outcome::StoreFailed, e.message()};
    }

    // Not awaited: the account loads beside the queues, and its failure is only logged and never
    // changes the outcome.
    runDetached(m_user, m_user->onInit(true), FailureLog(lcLogin(), QStringLiteral("Erro ao carregar a conta: ")));
    try {
        // A loader set through setSessionLoaders takes precedence; else the registered
        // controller's forced load; with neither, that queue is skipped. An error in the active
        // load also skips the holding load.
        if (m_loadActive)
            co_await m_loadActive();
        else if (m_registry.has<ActiveSessionsController>())
            co_await m_registry.find<ActiveSessionsController>()->getActiveSessions(true);
        if (m_loadHolding)
            co_await m_loadHolding();
        else if (m_registry.has<HoldingSessionsController>())
            co_await m_registry.find<HoldingSessionsController>()->getHoldingSessions(true);
    } catch (const ZarviError &e) {
        // The token stays: the next start of the client opens the main page with it.
        logFailure(lcLogin(), QStringLiteral("Erro ao carregar atendimentos: "), e);
        co_return Result{Outcome::LoadFailed, {}};
    }
    // Reached only after both loads finished, so the dashboard opens with the queues already
    // filled.
    m_registry.find<Navigator>()->clearAndOpen(PageRoute::Dashboard);
    co_return Result{Outcome::LoggedIn, {}};
}

void LoginAttempt::setMessage(const QString &message)
{
    // Emits only on a real change, so clearing an already empty bar sends nothing.
    if (m_message == message)
        return;
    m_message = message;
    Q_EMIT messageChanged();
}
