// A stand-in for the card-payment library, with its nine entry points. The test writes a
// script (named by CLISITEF_SCRIPT) and reads back what the client called (CLISITEF_LOG).
// Script lines: "INICIA|status", then one "command|field type|min|max|text" per command the
// library asks, and "FIM|status" for the function's end. "\n" in a text is a line feed.
// "MORRE" kills the process there with SIGKILL, as a point of sale that dies mid-dialogue.
// CLISITEF_CONFIG holds the configuration call's result (0 when unset).
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Script lines and the index of the next one to serve, shared by the calls of one process.
// Starting a function refills them and each continuation takes one line, so two functions cannot
// run interleaved.
std::vector<std::string> passos;
size_t proximo = 0;

// The file is opened in append mode and closed on each call, so a line already logged survives the
// SIGKILL of a later step. Without CLISITEF_LOG nothing is recorded.
void registrar(const std::string& linha) {
    if (const char* arq = std::getenv("CLISITEF_LOG")) {
        std::ofstream log(arq, std::ios::app | std::ios::binary);
        log << linha << '\n';
    }
}

std::vector<std::string> campos(const std::string& linha) {
    std::vector<std::string> r;
    std::string atual;
    for (char c : linha) {
        // Only the first four bars separate, so the text may hold bars itself: "1|2|3|4|a|b" ends
        // with the field "a|b".
        if (c == '|' && r.size() < 4) {
            r.push_back(atual);
            atual.clear();
        } else {
            atual += c;
        }
    }
    // Pushed even when empty, so "0|0|0|0|" still gives five fields.
    r.push_back(atual);
    return r;
}

// Building a std::string from a null pointer is undefined; this also lets the log tell null from
// empty.
std::string s(const char* t) { return t ? t : "(null)"; }

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int32_t ConfiguraIntSiTefInterativoEx(const char* ip, const char* loja,
                                                                              const char* terminal, int32_t reservado,
                                                                              const char* parametros) {
    registrar("Configura|" + s(ip) + "|" + s(loja) + "|" + s(terminal) + "|" + std::to_string(reservado) + "|" +
              s(parametros));
    const char* r = std::getenv("CLISITEF_CONFIG");
    return r ? std::atoi(r) : 0;
}

__attribute__((visibility("default"))) int32_t IniciaFuncaoSiTefInterativo(int32_t funcao, const char* valor,
                                                                            const char* documento, const char* data,
                                                                            const char* hora, const char* operador,
                                                                            const char* restricoes) {
    registrar("Inicia|" + std::to_string(funcao) + "|" + s(valor) + "|" + s(documento) + "|" + s(data) + "|" +
              s(hora) + "|" + s(operador) + "|" + s(restricoes));
    // Each start reads the script again from its top, so a second function in the same process
    // replays the same steps.
    passos.clear();
    proximo = 0;
    if (const char* arq = std::getenv("CLISITEF_SCRIPT")) {
        std::ifstream in(arq, std::ios::binary);
        for (std::string l; std::getline(in, l);)
            if (!l.empty()) passos.push_back(l);
    }
    // Reached when the variable is unset, the file cannot be read or it holds only blank lines;
    // the line below needs at least one step.
    if (passos.empty()) return -1;
    // "INICIA|10000" returns 10000 and leaves the index at 1. The word before the bar is not
    // checked.
    return std::atoi(campos(passos[proximo++])[1].c_str());
}

__attribute__((visibility("default"))) int32_t ContinuaFuncaoSiTefInterativo(int16_t* comando, int32_t* tipoCampo,
                                                                              int16_t* tamMin, int16_t* tamMax,
                                                                              char* buffer, int32_t tamBuffer,
                                                                              int32_t continua) {
    // Logged before the buffer is cleared, because on entry it carries the client's answer to the
    // previous command.
    registrar("Continua|" + std::to_string(continua) + "|" + std::string(buffer, strnlen(buffer, tamBuffer)));
    *comando = 0;
    *tipoCampo = 0;
    *tamMin = 0;
    *tamMax = 0;
    // With the outputs cleared first, a cancelled, exhausted or finished function hands back no
    // stale command or text.
    buffer[0] = '\0';
    // A function cancelled by the client ends as the real library ends it.
    if (continua == -1) return -2;
    // The index stays put here, so further calls keep getting -100.
    if (proximo >= passos.size()) return -100;
    const std::vector<std::string> c = campos(passos[proximo++]);
    if (c[0] == "MORRE") {
        ::kill(::getpid(), SIGKILL);
        // Keeps this thread from running on into the script before the signal takes effect.
        for (;;) ::pause();
    }
    if (c[0] == "FIM") return std::atoi(c[1].c_str());
    *comando = static_cast<int16_t>(std::atoi(c[0].c_str()));
    *tipoCampo = std::atoi(c[1].c_str());
    *tamMin = static_cast<int16_t>(std::atoi(c[2].c_str()));
    *tamMax = static_cast<int16_t>(std::atoi(c[3].c_str()));
    std::string texto;
    for (size_t i = 0; i < c[4].size(); ++i) {
        // A backslash that ends the text or precedes another letter is kept as it is.
        if (c[4][i] == '\\' && i + 1 < c[4].size() && c[4][i + 1] == 'n') {
            texto += '\n';
            ++i;
        } else {
            texto += c[4][i];
        }
    }
    std::strncpy(buffer, texto.c_str(), tamBuffer - 1);
    // strncpy adds no terminator when the text fills its limit: with a size of 10, a 12-character
    // text is cut to 9 plus this zero.
    buffer[tamBuffer - 1] = '\0';
    return 10000;
}

__attribute__((visibility("default"))) void FinalizaTransacaoSiTefInterativo(int16_t confirma, const char* documento,
                                                                            const char* data, const char* hora) {
    registrar("Finaliza|" + std::to_string(confirma) + "|" + s(documento) + "|" + s(data) + "|" + s(hora));
}

// These last five ignore their arguments and log nothing, so a test cannot see from the log that
// they were called.
__attribute__((visibility("default"))) int32_t EscreveMensagemPermanentePinPad(const char*) { return 0; }
__attribute__((visibility("default"))) int32_t ObtemQuantidadeTransacoesPendentes(const char*, const char*) { return 0; }
__attribute__((visibility("default"))) int32_t ValidaCampoCodigoEmBarras(const char*, int16_t*) { return 0; }
__attribute__((visibility("default"))) int32_t EnviaRecebeSiTefDireto() { return 0; }
__attribute__((visibility("default"))) int32_t VerificaPresencaPinPad() { return 1; }

}
