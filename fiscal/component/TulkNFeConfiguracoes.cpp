/*
 * Creates the groups here because the base constructor cannot reach this class's overrides.
 */
#include "fiscal/component/TulkNFeConfiguracoes.h"

TConfiguracoesNFe::TConfiguracoesNFe(QObject* AOwner) : TConfiguracoes(AOwner, SemGrupos{}) {
    CriarGrupos();
    WebServices().ResourceName = QStringLiteral("TulkNFeServicos");
}
