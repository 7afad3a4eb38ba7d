#include "controllers/suggestion_message_controller.h"

#include "app/log_categories.h"
#include "app/zarvi_error.h"

const QString SuggestionMessageController::errorMarker = QStringLiteral("error");
const QString SuggestionMessageController::apiErrorMarker = QStringLiteral("error_api");

SuggestionMessageController::SuggestionMessageController(ServiceRegistry &registry, QObject *parent)
    : QObject(parent), m_provider(*registry.find<ApiClient>())
{
}

QCoro::Task<void> SuggestionMessageController::getSuggestionMessage(QString context, QString message)
{
    setIsLoading(true);
    setSentText(message);
    setSuggestionContext(context);
    QString outcome;
    try {
        const std::optional<QString> suggested = co_await m_provider.sendSuggestionMessage(message, context);
        outcome = suggested.value_or(errorMarker);
    } catch (const ZarviError &e) {
        logFailure(lcSuggestions(), QStringLiteral("Erro ao enviar mensagem: "), e);
        outcome = apiErrorMarker;
    }
    setSuggestion(outcome);
    setIsLoading(false);
}

void SuggestionMessageController::requestSuggestion(const QString &context, const QString &message)
{
    getSuggestionMessage(context, message);
}

void SuggestionMessageController::retry()
{
    getSuggestionMessage(m_suggestionContext, m_sentText);
}

bool SuggestionMessageController::hasSuggestion() const
{
    return !m_suggestion.isEmpty() && m_suggestion != errorMarker && m_suggestion != apiErrorMarker;
}

void SuggestionMessageController::setIsLoading(bool value)
{
    if (m_isLoading == value)
        return;
    m_isLoading = value;
    Q_EMIT isLoadingChanged();
}

void SuggestionMessageController::setSuggestion(const QString &value)
{
    if (m_suggestion == value)
        return;
    m_suggestion = value;
    Q_EMIT suggestionChanged();
}

void SuggestionMessageController::setSentText(const QString &value)
{
    if (m_sentText == value)
        return;
    m_sentText = value;
    Q_EMIT sentTextChanged();
}

void SuggestionMessageController::setSuggestionContext(const QString &value)
{
    if (m_suggestionContext == value)
        return;
    m_suggestionContext = value;
    Q_EMIT suggestionContextChanged();
}

void SuggestionMessageController::clear()
{
    setSuggestion(QString());
    setSentText(QString());
    setSuggestionContext(QString());
}
