# bash completion for mazewalk
_mazewalk() {
  local cur prev
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  case $prev in
    --display) COMPREPLY=($(compgen -W "terminal window none" -- "$cur")); return ;;
    --pixels) COMPREPLY=($(compgen -W "auto kitty sixel iterm cells" -- "$cur")); return ;;
    --cells) COMPREPLY=($(compgen -W "auto halfblock quadrant braille ascii" -- "$cur")); return ;;
    --clock) COMPREPLY=($(compgen -W "real virtual" -- "$cur")); return ;;
    --speed) COMPREPLY=($(compgen -W "0.5 1 2 10 max" -- "$cur")); return ;;
    --adapter) COMPREPLY=($(compgen -W "vga ega ega200 mcga cga hercules mda" -- "$cur")); return ;;
    --start-mode) COMPREPLY=($(compgen -W "01h 03h 07h 03h-43 03h-50" -- "$cur")); return ;;
    --capture) COMPREPLY=($(compgen -d -- "$cur")); return ;;
    --trace | --start-screen) COMPREPLY=($(compgen -f -- "$cur")); return ;;
    --press | --maze | --window-id | --start-cursor | --start-page | --start-time | --dos-version)
      return ;;
  esac
  COMPREPLY=($(compgen -W "--display --pixels --cells --fullscreen --window-id --speed --clock
    --press --maze --capture --trace --adapter --start-mode --start-cursor --start-page
    --start-screen --start-time --dos-version --help --version" -- "$cur"))
}
complete -F _mazewalk mazewalk
