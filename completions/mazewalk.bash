# bash completion for mazewalk
_mazewalk() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev= prefix= i
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()
  # After --, the command line takes nothing more.
  for ((i = 1; i < COMP_CWORD; i++)); do
    [[ ${COMP_WORDS[i]} == -- ]] && return
  done
  # A value after '=': bash splits --opt=value into --opt, = and value where '=' breaks
  # words (COMP_WORDBREAKS, as by default), else keeps the word whole.
  if [[ $cur == = ]]; then
    cur=
  elif [[ $prev == = ]] && ((COMP_CWORD >= 2)); then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  elif [[ $cur == --*=* ]]; then
    prev=${cur%%=*}
    prefix=$prev=
    cur=${cur#*=}
  fi
  local words= paths=
  case $prev in
    --display) words="terminal window none" ;;
    --pixels) words="auto kitty sixel iterm cells" ;;
    --cells) words="auto halfblock quadrant braille ascii" ;;
    --clock) words="real virtual" ;;
    --speed) words="0.5 1 2 10 max" ;;
    --fps | -fps) words="10 15 24 30 60" ;;
    --adapter) words="vga ega ega200 mcga cga hercules mda" ;;
    --start-mode) words="01h 03h 07h 03h-43 03h-50" ;;
    --capture) paths=-d ;;
    --trace | --record | --start-screen) paths=-f ;;
    --press | --maze | --window-id | -window-id | --start-cursor | --start-page | \
      --start-time | --dos-version)
      return ;;
    *)
      [[ -n $prefix ]] && return
      words="--display --pixels --cells --fullscreen --window --window-id --root --fps
             --speed --clock --press --maze --capture --record --trace --adapter --start-mode
             --start-cursor --start-page --start-screen --start-time --dos-version --help
             --version --"
      ;;
  esac
  local IFS=$'\n'
  if [[ -n $paths ]]; then
    # Paths as paths: a folder ends in / with no space after it, to go on into it.
    COMPREPLY=($(compgen "$paths" -- "$cur"))
    if [[ -n $prefix ]]; then
      compopt -o nospace
      for i in "${!COMPREPLY[@]}"; do
        if [[ -d ${COMPREPLY[i]} ]]; then COMPREPLY[i]+=/; else COMPREPLY[i]+=' '; fi
      done
    else
      compopt -o filenames
    fi
  else
    IFS=$' \t\n'
    COMPREPLY=($(compgen -W "$words" -- "$cur"))
  fi
  [[ -n $prefix ]] && COMPREPLY=("${COMPREPLY[@]/#/$prefix}")
  return 0
}
complete -F _mazewalk mazewalk
