#!/usr/bin/env bash
# Proves that the .docx and .xlsx files Kornalia writes open in a real office suite: LibreOffice
# (installed here when missing) converts the starter broiler formula's files, with and without costs,
# headless to PDF and CSV, and their texts and figures are checked against the program's own CSV export
# of the same formula. Once with "." and once with "," as the decimal separator.
#   scripts/check-office.sh [BUILD_DIR]      (make check-office builds first)
set -euo pipefail

build=${1:-build}
kornalia=$(realpath "$build/kornalia")

pkgs=(libreoffice-writer-nogui libreoffice-calc-nogui poppler-utils python3)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Instalando: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# FOLDER SEP TODAY: the files of one round against the program's CSV export (FOLDER/referencia.csv).
check_files() {
  python3 - "$@" <<'PY'
import csv, re, sys, zipfile

folder, sep, today = sys.argv[1], sys.argv[2], sys.argv[3]
conv = folder + "/convertidos"
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def number(text):
    t = text.replace("$", "").replace("%", "").strip()
    if sep == ",":
        t = t.replace(".", "").replace(",", ".")
    return float(t)


# The formula as the program's own CSV export gives it: the figures every file must show.
ref = list(csv.reader(open(folder + "/referencia.csv", encoding="utf-8-sig")))
header = {r[0]: r[1] for r in ref if len(r) > 1 and r[0].endswith(":")}
at = lambda label: next(i for i, r in enumerate(ref) if r and r[0] == label)
nutrients, ingredients = [], []
for r in ref[at("NUTRIENTES") + 1:]:
    if not r[0]:
        break
    nutrients.append(r[:4])
for r in ref[at("INGREDIENTES") + 1:]:
    if not r[0]:
        break
    ingredients.append(r[:7])
check(len(nutrients) > 0 and len(ingredients) > 0, "la fórmula de referencia no tiene nutrientes o ingredientes")
check(any(sep in r[1] for r in ingredients), 'las cifras no usan el separador "%s"' % sep)

# The documents, as LibreOffice prints them.
for name, costs in (("con_costos", True), ("sin_costos", False)):
    text = open(conv + "/" + name + ".txt", encoding="utf-8").read()
    lines = [l.strip() for l in text.splitlines()]
    where = "documento " + name
    labels = ["KORNALIA - Composición de Fórmulas", "Fecha: " + today, "Fórmula:", "Código:", "Versión:",
              "Última modificación:", "Materia Seca:", "NUTRIENTES", "Mínimo", "Máximo", "Valor", "INGREDIENTES",
              "Base Seca", "Base Húmeda"]
    for label in labels:
        check(label in text, "%s: falta \"%s\"" % (where, label))
    check(any(l.startswith("Fórmula:") and l.endswith(header["Fórmula:"]) for l in lines), where + ": el nombre")
    check(any(l.startswith("Materia Seca:") and l.endswith(header["Materia Seca %:"]) for l in lines),
          where + ": la materia seca " + header["Materia Seca %:"])
    if costs:
        for label, ref_label in (("Costo U.Seca", "Costo U.Seca:"), ("Costo U.Húmeda", "Costo U.Húmeda:"),
                                 ("Costo Total", "Costo Total:")):
            check(any(l.startswith(label) and l.endswith(header[ref_label]) for l in lines),
                  "%s: \"%s\" con %s" % (where, label, header[ref_label]))
        check("Unit." in text, where + ": falta el título \"Costo Unit.\"")
    else:
        for word in ("Costo", "$", "Unit."):
            check(word not in text, "%s: sin costos dice \"%s\"" % (where, word))
    for n in nutrients:
        want = [v for v in n[1:] if v]
        check(any(l.startswith(n[0]) and l[len(n[0]):].split() == want for l in lines),
              "%s: la fila de %s con %s" % (where, n[0], want))
    for i in ingredients:
        want = " ".join(i[1:5]).split()
        found = False
        for l in lines:
            words = l.split()
            if not l.startswith(i[0].split()[0]):
                continue
            figures = words[len(words) - len(want) - (2 if costs else 0):]
            if figures[:len(want)] != want:
                continue
            if costs:
                unit, total = number(figures[-2]), number(figures[-1])
                found = abs(unit - number(i[5])) <= 0.005 and abs(total - unit * number(i[3])) <= 0.01 + number(i[3]) * 0.005
            else:
                found = len(words) >= len(want) and words[-len(want):] == want and not any(
                    re.fullmatch(r"[0-9.,]+", w) for w in words[len(i[0].split()):-len(want)])
            if found:
                break
        check(found, "%s: la fila de %s con %s" % (where, i[0], want))

# The workbooks, as LibreOffice reads them: the cells, and G = F x D.
for name, costs in (("con_costos", True), ("sin_costos", False)):
    where = "planilla " + name
    rows = list(csv.reader(open(conv + "/" + name + ".csv", encoding="utf-8-sig")))
    col = lambda r, c: r[c] if c < len(r) else ""
    first = [col(r, 0) for r in rows]
    labels = ["Fórmula", "Código", "Versión", "Cantidad Húmeda", "Cantidad Seca", "Materia Seca %", "Nutrientes",
              "Ingredientes"]
    for label in labels + (["Costo U.Seca", "Costo U.Húmeda", "Costo Total"] if costs else []):
        check(label in first, "%s: falta \"%s\"" % (where, label))
    if not costs:
        check(not any("Costo" in c for r in rows for c in r), where + ": sin costos dice \"Costo\"")
    nut = first.index("Nutrientes") if "Nutrientes" in first else 0
    check([col(r, 0) for r in rows[nut + 1:nut + 1 + len(nutrients)]] == [n[0] for n in nutrients],
          where + ": los nutrientes")
    for r, n in zip(rows[nut + 1:], nutrients):
        for c in (1, 2, 3):
            check((col(r, c) == "") == (n[c] == "") and (n[c] == "" or abs(number(col(r, c)) - number(n[c])) < 0.006),
                  "%s: %s columna %d: %s en lugar de %s" % (where, n[0], c + 1, col(r, c), n[c]))
    ing = first.index("Ingredientes") if "Ingredientes" in first else 0
    heading = rows[ing] if ing else []
    check(col(heading, 5) == ("Costo U." if costs else "") and col(heading, 6) == ("Costo Total" if costs else ""),
          where + ": los títulos de F y G")
    body = rows[ing + 1:ing + 1 + len(ingredients)]
    check([col(r, 0) for r in body] == [i[0] for i in ingredients], where + ": los ingredientes")
    printed = open(conv + "/libro/" + name + ".txt", encoding="utf-8").read()
    check("###" not in printed, where + ": una celda muestra ### (su número no cabe en la columna)")
    sheet = zipfile.ZipFile(folder + "/" + name + ".xlsx").read("xl/worksheets/sheet1.xml").decode("utf-8")
    for k, (r, i) in enumerate(zip(body, ingredients)):
        line = ing + 2 + k  # rows of the sheet count from 1
        check(abs(number(col(r, 3)) - number(i[3])) < 0.006, "%s: %s, D %s en lugar de %s" % (where, i[0], col(r, 3), i[3]))
        formula = re.search(r'<c r="G%d"[^>]*>\s*<f>([^<]*)</f>' % line, sheet)
        if costs:
            f, d, g = number(col(r, 5)), number(col(r, 3)), number(col(r, 6))
            # D is shown with 2 decimals and kept with more: allow what its rounding may hide.
            check(abs(g - f * d) <= 0.0006 + f * 0.005, "%s: %s, G %s no es F %s x D %s" % (where, i[0], g, f, d))
            check(formula is not None, "%s: G%d no es una fórmula" % (where, line))
        else:
            check(col(r, 5) == "" and col(r, 6) == "", "%s: %s tiene costos en F o G" % (where, i[0]))
            check(formula is None, "%s: G%d tiene una fórmula" % (where, line))

for f in failures:
    print("FALLA:", f)
print("%d comprobaciones fallidas" % len(failures) if failures else "todo en orden")
sys.exit(1 if failures else 0)
PY
}

work=$(mktemp -d "${TMPDIR:-/tmp}/kornalia-office.XXXXXX")
gui=""
keep=0 # a failed check leaves its files to look at
cleanup() {
  if [ -n "$gui" ]; then kill "$gui" 2>/dev/null || true; fi
  if [ $keep -eq 0 ]; then rm -rf "$work"; else echo "Los archivos quedan en $work"; fi
}
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen

# Only the windowed program creates a database (with the starter library): start it on a new file and
# stop it as soon as the file answers.
db=$work/Kornalia.mdb
LC_ALL=C.UTF-8 "$kornalia" --database "$db" >/dev/null 2>&1 &
gui=$!
for _ in $(seq 1 150); do
  LC_ALL=C.UTF-8 "$kornalia" --database "$db" info >/dev/null 2>&1 && break
  sleep 0.2
done
kill "$gui" 2>/dev/null || true
wait "$gui" 2>/dev/null || true
gui=""
LC_ALL=C.UTF-8 "$kornalia" --database "$db" info >/dev/null || { echo "No se pudo crear la base de datos $db"; exit 1; }

# A profile of our own, so that an office suite the user has open does not take the conversions.
profile="file://$work/perfil-libreoffice"
status=0
for round in "C.UTF-8 ." "es_AR.UTF-8 ,"; do
  read -r locale sep <<<"$round"
  dir=$work/$locale
  mkdir -p "$dir/convertidos"
  for f in referencia.csv con_costos.docx sin_costos.docx con_costos.xlsx sin_costos.xlsx; do
    costs=()
    [[ $f == sin_costos.* ]] || costs=(--costs)
    env LC_ALL="$locale" "$kornalia" --database "$db" export --type 1 --code 1 --formulate "${costs[@]}" --to "$dir/$f" 2>"$dir/$f.err" ||
      { echo "kornalia export --to $f falló:"; cat "$dir/$f.err"; keep=1; exit 1; }
  done
  env LC_ALL="$locale" soffice "-env:UserInstallation=$profile" --headless --convert-to pdf --outdir "$dir/convertidos" \
    "$dir/con_costos.docx" "$dir/sin_costos.docx" >/dev/null 2>&1
  # The workbooks printed as well: a number too wide for its column shows as "###".
  mkdir -p "$dir/convertidos/libro"
  env LC_ALL="$locale" soffice "-env:UserInstallation=$profile" --headless --convert-to pdf \
    --outdir "$dir/convertidos/libro" "$dir/con_costos.xlsx" "$dir/sin_costos.xlsx" >/dev/null 2>&1
  env LC_ALL="$locale" soffice "-env:UserInstallation=$profile" --headless --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1' \
    --outdir "$dir/convertidos" "$dir/con_costos.xlsx" "$dir/sin_costos.xlsx" >/dev/null 2>&1
  for f in con_costos.pdf sin_costos.pdf con_costos.csv sin_costos.csv libro/con_costos.pdf libro/sin_costos.pdf; do
    [ -s "$dir/convertidos/$f" ] || { echo "LibreOffice no pudo abrir ${f%.*} ($locale)"; keep=1; exit 1; }
  done
  for f in con_costos sin_costos; do
    pdftotext -layout "$dir/convertidos/$f.pdf" "$dir/convertidos/$f.txt"
    pdftotext -layout "$dir/convertidos/libro/$f.pdf" "$dir/convertidos/libro/$f.txt"
  done
  echo "== separador decimal \"$sep\" ($locale)"
  check_files "$dir" "$sep" "$(date +%d/%m/%Y)" || { status=1; keep=1; }
done
[ $status -eq 0 ] && echo "check-office: los documentos y las planillas abren en LibreOffice y dicen lo que deben."
exit $status
