# Shared by the scripts of this folder; leaves the shell in the project's root.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# What a script needs beyond packages.txt.
extra_packages=()

wanted_packages() {
    printf '%s\n' "${extra_packages[@]}" | cat - scripts/packages.txt | grep -vE '^(#|$)'
}

install_missing_packages() {
    local missing=() as_root=()
    mapfile -t missing < <(comm -23 <(wanted_packages | sort -u) \
        <(dpkg-query -W -f '${db:Status-Status} ${Package}\n' | sed -n 's/^installed //p' | sort -u))
    ((${#missing[@]})) || return 0

    echo "Installing ${missing[*]}" >&2
    ((EUID == 0)) || as_root=(sudo)
    "${as_root[@]}" apt-get update -qq >&2
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# build PRESET [TARGET...] sets $build_dir. It talks on standard error only.
build() {
    local preset=$1
    shift
    build_dir=build
    [[ $preset == dev ]] || build_dir=build-$preset

    install_missing_packages
    if [[ -n ${CI:-} ]]; then
        cmake --preset "$preset" --log-level=WARNING -DTARNIX_WERROR=ON >&2
    elif [[ ! -f $build_dir/build.ninja ]]; then
        cmake --preset "$preset" --log-level=WARNING >&2
    fi
    cmake --build "$build_dir" --target "${@:-all}" >&2
}
