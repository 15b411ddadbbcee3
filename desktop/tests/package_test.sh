#!/usr/bin/env bash
# The Debian package, checked as a user and the distribution's tools meet it.
#   package_test.sh build BUILD FOLDER   packages the programs of the build folder BUILD
#   package_test.sh contents FOLDER      lintian, then what the packages hold
#   package_test.sh install FOLDER       installs it with apt-get into this machine, runs it,
#                                        removes it (as root, in CI or with TELMORA_INSTALL_TEST=1)
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
programs=(telmora zoridova vintrop permuto telmora-db)
version=$(dpkg-parsechangelog -l "$repo/debian/changelog" -S Version)
arch=$(dpkg --print-architecture)

fail() {
    echo "FALHOU: $*" >&2
    exit 1
}

# Without a display: a program that made a window would die here instead of answering.
headless() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }

build_package() {
    local build=$1 folder=$2
    rm -f "$folder"/telmora_*.deb "$folder"/telmora-dbgsym_*.deb
    "$repo/scripts/package.sh" --tree "$build" --out "$folder"
}

check_contents() {
    local folder=$1
    local deb="$folder/telmora_${version}_${arch}.deb" dbg="$folder/telmora-dbgsym_${version}_${arch}.deb"
    [ -f "$deb" ] && [ -f "$dbg" ] || fail "faltam os pacotes em $folder"
    # No error and no warning; the remarks are shown.
    lintian --fail-on error,warning --display-info "$deb" "$dbg" || fail "lintian"

    root=$(mktemp -d)
    trap 'rm -rf "$root"' EXIT
    dpkg-deb -x "$deb" "$root/pkg"
    dpkg-deb -x "$dbg" "$root/dbg"
    local expected=(usr/share/applications/br.com.zarn.Telmora.desktop
                    usr/share/applications/br.com.zarn.Vintrop.desktop
                    usr/share/applications/br.com.zarn.Zoridova.desktop
                    usr/share/metainfo/br.com.zarn.Telmora.metainfo.xml
                    usr/share/mime/packages/telmora.xml
                    usr/share/doc/telmora/copyright)
    local p icon size
    for p in "${programs[@]}"; do
        expected+=("usr/bin/$p" "usr/share/man/man1/$p.1.gz")
    done
    for icon in telmora vintrop zoridova; do
        expected+=("usr/share/icons/hicolor/scalable/apps/$icon.svg")
        for size in 16 24 32 48 64 128 256; do
            expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$icon.png")
        done
    done
    for p in "${expected[@]}"; do
        [ -f "$root/pkg/$p" ] || fail "o pacote não tem /$p"
    done

    # Stripped programs, each with its symbols in the debug package under its build id.
    for p in "${programs[@]}"; do
        local bin="$root/pkg/usr/bin/$p"
        ! readelf -S "$bin" | grep -q '\.debug_info' || fail "/usr/bin/$p não foi despojado"
        local id
        id=$(readelf -n "$bin" | sed -n 's/.*Build ID: \([0-9a-f]*\).*/\1/p')
        [ -n "$id" ] || fail "/usr/bin/$p não tem build id"
        local debug="$root/dbg/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug"
        [ -f "$debug" ] || fail "os símbolos de $p não estão em telmora-dbgsym"
        readelf -S "$debug" 2>/dev/null | grep -q '\.debug_info' || fail "$debug não tem os símbolos"
    done

    # The libraries the programs link, found by dh_shlibdeps.
    local depends
    depends=$(dpkg-deb -f "$deb" Depends)
    for lib in libqt6widgets6 libqt6serialport6 libqt6multimedia6 libqt6keychain1 libsqlcipher0 \
               libpq5 libcurl4; do
        grep -q "\b$lib\b" <<<"$depends" || fail "Depends não tem $lib: $depends"
    done

    # The installed tree as a software centre reads it: metainfo, desktop entry and icons agree.
    appstreamcli validate-tree --no-net "$root/pkg" || fail "appstreamcli validate-tree"
    echo "pacotes conferidos: $(basename "$deb") $(basename "$dbg")"
}

check_install() {
    local folder=$1
    if [ "$(id -u)" -ne 0 ] || { [ -z "${CI:-}" ] && [ "${TELMORA_INSTALL_TEST:-}" != 1 ]; }; then
        echo "instalação não testada: só como root, em CI ou com TELMORA_INSTALL_TEST=1"
        exit 77
    fi
    if dpkg-query -W -f='${Status}' telmora 2>/dev/null | grep -q 'install ok installed'; then
        echo "instalação não testada: o pacote telmora já está instalado nesta máquina"
        exit 77
    fi
    apt=(apt-get -y -q -o Dpkg::Lock::Timeout=300)
    cd "$folder"
    DEBIAN_FRONTEND=noninteractive "${apt[@]}" install "./telmora_${version}_${arch}.deb"
    work=$(mktemp -d)
    # Whatever happens, the machine is left without the package.
    trap 'DEBIAN_FRONTEND=noninteractive "${apt[@]}" purge telmora >/dev/null || true; rm -rf "$work"' EXIT

    local p
    for p in "${programs[@]}"; do
        [ "$(command -v "$p")" = "/usr/bin/$p" ] || fail "$p não está em /usr/bin"
        local shown
        shown=$(cd "$work" && headless "$p" --version) || fail "$p --version"
        [ "$shown" = "$p $version" ] || fail "$p --version mostrou '$shown'"
    done
    (cd "$work" && headless telmora-db nova "$work/Novo.dbk") || fail "telmora-db nova"
    [ "$(headless telmora-db sql "$work/Novo.dbk" 'select count(*) from GRUPOS' | tail -n 1)" = 3 ] ||
        fail "o banco de dados novo não tem os três grupos"
    [ "$(headless telmora-db verifica "$work/Novo.dbk")" = ok ] || fail "telmora-db verifica"

    # The distribution's triggers took in what the package brought.
    [ "$(man -w telmora)" = /usr/share/man/man1/telmora.1.gz ] || fail "man telmora"
    [ -f /usr/share/mime/application/x-telmora-database.xml ] || fail "o tipo .dbk não foi registrado"
    grep -q '^application/x-telmora-database=.*br.com.zarn.Telmora.desktop' \
        /usr/share/applications/mimeinfo.cache || fail "o Telmora não abre arquivos .dbk"

    DEBIAN_FRONTEND=noninteractive "${apt[@]}" purge telmora
    for p in "${programs[@]}"; do
        [ ! -e "/usr/bin/$p" ] || fail "/usr/bin/$p ficou depois da remoção"
    done
    [ ! -e /usr/share/mime/application/x-telmora-database.xml ] || fail "o tipo .dbk ficou"
    echo "instalado, usado e removido: telmora $version"
}

case "${1:-}" in
    build) build_package "$2" "$3" ;;
    contents) check_contents "$2" ;;
    install) check_install "$2" ;;
    *) sed -n '2,6p' "$0" >&2; exit 2 ;;
esac
