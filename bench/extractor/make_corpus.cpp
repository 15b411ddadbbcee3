// Writes a deterministic mixed text/HTML/CSV corpus for the extraction benchmarks:
//   vintrop_corpus texto ARQ MEGABYTES [SEMENTE]
//                                          about one address per 2 KB, among "@" that are not
//                                          addresses, accented UTF-8 text, quotes and commas
//   vintrop_corpus listas ARQ1 ARQ2 ARQ3 N three lists of N addresses: the first, the same in
//                                          another order, and one sharing half of them
//   vintrop_corpus enderecos ARQ N         N addresses (one per line) over few domains
//   vintrop_corpus misto ARQ MEGABYTES      accented Portuguese prose and HTML (UTF-8), an
//                                          address on about one line in seven, some in mailto
//   vintrop_corpus ascii ARQ MEGABYTES      the same text with every accented letter replaced
//                                          by its plain letter
//   vintrop_corpus denso ARQ MEGABYTES      contact exports: several addresses on every line
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

std::mt19937_64 rng(20240601);

size_t pick(size_t n) {
    return std::uniform_int_distribution<size_t>(0, n - 1)(rng);
}

const std::vector<std::string> words = {
    "cadastro", "pessoa",  "endereço", "telefone",  "ação",       "informação", "São",
    "Paulo",    "reunião", "grupo",    "próxima",   "não",        "também",     "está",
    "você",     "é",       "de",       "do",        "da",         "para",       "com",
    "sem",      "mais",    "menos",    "relatório", "associação", "município",  "número",
    "contato",  "site",    "página",   "atenção",   "código",     "março",      "até",
    "então",    "lá",      "órgão"};
const std::vector<std::string> domains = {
    "exemplo.com.br",  "correio.net", "empresa.com", "loja.org",     "escola.edu", "gov.br",
    "provedor.com.br", "mail.pt",     "site.tv",     "clube.org.br", "uni.edu.ar", "x.us"};
const std::vector<std::string> names = {"ana",         "bia",     "joao.silva", "maria_souza",
                                        "pedro-alves", "contato", "vendas",     "suporte",
                                        "jose.m",      "lu2023",  "Carla.Dias", "ADM"};

std::string address() {
    std::string a = names[pick(names.size())];
    if (pick(3) == 0) a += std::to_string(pick(1000));
    return a + "@" + domains[pick(domains.size())];
}

std::string sentence() {
    std::string s;
    const size_t n = 6 + pick(12);
    for (size_t i = 0; i < n; ++i) {
        if (i) s += pick(8) == 0 ? ", " : " ";
        s += words[pick(words.size())];
    }
    return s + ".";
}

// One line of text, HTML or CSV; with `withAddress`, one address somewhere in it.
std::string line(bool withAddress) {
    std::string a = withAddress ? address() : std::string();
    switch (pick(6)) {
        case 0:
            if (withAddress) a = "<a href=\"mailto:" + a + "\">" + a + "</a>";
            return "<p class=\"texto\">" + sentence() + " " + a + " " + sentence() + "</p>\n";
        case 1:
            return "\"" + sentence() + "\"," + a + ",\"" + words[pick(words.size())] + ", " +
                   words[pick(words.size())] + "\"," + std::to_string(pick(100000)) + "\r\n";
        case 2:
            // "@" that are not addresses: handles, prices, decorations.
            return sentence() + " siga @telmora e @vintrop_oficial, preço @ R$ 10 " + a +
                   (withAddress ? ". " : " ") + sentence() + "\n";
        case 3:
            return "<div><img src=\"foto" + std::to_string(pick(500)) + ".jpg\" alt=\"" +
                   words[pick(words.size())] + "\"> " + sentence() + " " +
                   (withAddress ? "Contato: %20" + a : std::string()) + "</div>\n";
        case 4:
            if (withAddress) {
                for (char& c : a) c = char(std::toupper(static_cast<unsigned char>(c)));
            }
            return sentence() + " " + a + " " + sentence() + " " + sentence() + "\n";
        default:
            return "<li><a href=\"https://www." + domains[pick(domains.size())] + "/p/" +
                   std::to_string(pick(9999)) + "\">" + sentence() + "</a> " + a + "</li>\n";
    }
}

int texto(const char* path, long megabytes) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return 1;
    const long long target = megabytes * 1000LL * 1000LL;
    long long written = 0, sinceAddress = 0, addresses = 0;
    std::string buf;
    while (written < target) {
        const bool withAddress = sinceAddress >= 1550 + long(pick(400));
        const std::string l = line(withAddress);
        buf += l;
        written += l.size();
        sinceAddress = withAddress ? 0 : sinceAddress + l.size();
        addresses += withAddress;
        if (buf.size() > (1 << 20)) {
            std::fwrite(buf.data(), 1, buf.size(), f);
            buf.clear();
        }
    }
    std::fwrite(buf.data(), 1, buf.size(), f);
    std::fclose(f);
    std::fprintf(stderr, "%s: %lld bytes, %lld addresses\n", path, written, addresses);
    return 0;
}

// Three lists of n addresses: the second holds those of the first in another order (joining
// them stays within the 100,000-entry limit of a list), the third shares half of them.
int listas(const char* p1, const char* p2, const char* p3, long n) {
    FILE* f1 = std::fopen(p1, "wb");
    FILE* f2 = std::fopen(p2, "wb");
    FILE* f3 = std::fopen(p3, "wb");
    if (!f1 || !f2 || !f3) return 1;
    const auto person = [](long i) {
        return "pessoa" + std::to_string(i) + "@" + domains[i % domains.size()];
    };
    for (long i = 0; i < n; ++i) {
        std::fprintf(f1, "%s\r\n", person(i).c_str());
        const long j = (i * 7919) % n;  // 7919 is prime: a permutation of 0..n-1
        std::fprintf(f2, "%s\r\n", person(j).c_str());
        if (j % 2 == 0)
            std::fprintf(f3, "%s\r\n", person(j).c_str());
        else
            std::fprintf(f3, "outra%ld@%s\r\n", j, domains[(j / 3) % domains.size()].c_str());
    }
    std::fclose(f1);
    std::fclose(f2);
    std::fclose(f3);
    return 0;
}

// Accented letters (two-byte UTF-8) to their plain letters.
std::string fold(const std::string& s) {
    static const char* const pairs[][2] = {
        {"á", "a"}, {"à", "a"}, {"â", "a"}, {"ã", "a"}, {"é", "e"}, {"ê", "e"}, {"í", "i"},
        {"ó", "o"}, {"ô", "o"}, {"õ", "o"}, {"ú", "u"}, {"ü", "u"}, {"ç", "c"}, {"Á", "A"},
        {"É", "E"}, {"Í", "I"}, {"Ó", "O"}, {"Ú", "U"}, {"Ç", "C"}, {"Ã", "A"}, {"Õ", "O"}};
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        bool done = false;
        if (static_cast<unsigned char>(s[i]) >= 0x80)
            for (const auto& p : pairs)
                if (s.compare(i, std::strlen(p[0]), p[0]) == 0) {
                    out += p[1];
                    i += std::strlen(p[0]);
                    done = true;
                    break;
                }
        if (!done) out += s[i++];
    }
    return out;
}

const std::vector<std::string> prose = {
    "Prezados associados, a próxima reunião da associação será no salão paroquial.",
    "Informações sobre a inscrição estão na secretaria, de segunda a sexta-feira.",
    "A comissão de eventos agradece a participação de todos na festa de São João.",
    "Não se esqueçam de atualizar o endereço e o telefone no cadastro até março.",
    "O relatório anual de atividades está disponível na página da instituição.",
    "Dúvidas? Fale com a coordenação pedagógica ou com a diretoria executiva.",
    "Atenção: a contribuição mensal pode ser paga por boleto ou transferência.",
    "Crianças e adolescentes têm desconto na mensalidade do clube esportivo."};

// One line of mixed prose and HTML; `withAddress`: one address in it.
std::string mixedLine(bool withAddress) {
    std::string a = withAddress ? address() : std::string();
    const std::string& p = prose[pick(prose.size())];
    switch (pick(5)) {
        case 0:
            if (withAddress) a = "<a href=\"mailto:" + a + "\">" + a + "</a>";
            return "<p>" + p + " " + a + "</p>\n";
        case 1:
            return "<li class=\"item\">" + p + (withAddress ? " Contato: " + a : "") + "</li>\n";
        case 2:
            return p + " " + sentence() + (withAddress ? " Escreva para " + a + "." : "") + "\n";
        case 3:
            return "<td>" + words[pick(words.size())] + "</td><td>" + a + "</td><td>" + p +
                   "</td>\n";
        default:
            return "<div><img src=\"foto" + std::to_string(pick(500)) + ".jpg\" alt=\"" +
                   words[pick(words.size())] + "\"> " + p + " " + a + "</div>\n";
    }
}

std::string denseLine() {
    const std::string& p = prose[pick(prose.size())];
    size_t cut = 20 + pick(20);
    while (cut > 0 && (static_cast<unsigned char>(p[cut]) & 0xC0) == 0x80) --cut;  // whole letters
    std::string l = "\"" + p.substr(0, cut) + "\"";
    const size_t n = 3 + pick(4);
    for (size_t i = 0; i < n; ++i) l += "," + address();
    return l + "," + std::to_string(pick(100000)) + "\r\n";
}

int generated(const char* path, long megabytes, int kind) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return 1;
    const long long target = megabytes * 1000LL * 1000LL;
    long long written = 0;
    std::string buf;
    while (written < target) {
        std::string l = kind == 2 ? denseLine() : mixedLine(pick(7) == 0);
        if (kind == 1) l = fold(l);
        buf += l;
        written += l.size();
        if (buf.size() > (1 << 20)) {
            std::fwrite(buf.data(), 1, buf.size(), f);
            buf.clear();
        }
    }
    std::fwrite(buf.data(), 1, buf.size(), f);
    std::fclose(f);
    std::fprintf(stderr, "%s: %lld bytes\n", path, written);
    return 0;
}

int enderecos(const char* path, long n) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return 1;
    for (long i = 0; i < n; ++i) std::fprintf(f, "%s\r\n", address().c_str());
    std::fclose(f);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if ((argc == 4 || argc == 5) && !std::strcmp(argv[1], "texto")) {
        if (argc == 5) rng.seed(std::strtoull(argv[4], nullptr, 10));
        return texto(argv[2], std::atol(argv[3]));
    }
    if (argc == 6 && !std::strcmp(argv[1], "listas"))
        return listas(argv[2], argv[3], argv[4], std::atol(argv[5]));
    if (argc == 4 && !std::strcmp(argv[1], "enderecos"))
        return enderecos(argv[2], std::atol(argv[3]));
    const char* const kinds[] = {"misto", "ascii", "denso"};
    for (int k = 0; k < 3; ++k)
        if (argc == 4 && !std::strcmp(argv[1], kinds[k]))
            return generated(argv[2], std::atol(argv[3]), k);
    std::fprintf(stderr,
                 "uso: vintrop_corpus texto ARQ MEGABYTES [SEMENTE] | listas ARQ1 ARQ2 ARQ3 N | "
                 "enderecos ARQ N | misto|ascii|denso ARQ MEGABYTES\n");
    return 2;
}
