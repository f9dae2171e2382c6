// The page around the game, on the page's side: the address's query read into the command line, the
// page's own word when the game ends or cannot start, full screen on a phone (asked for again after it
// was lost) with the screen kept sideways, a prompt to turn a phone held upright, and the hidden input
// element that brings up a phone's keyboard for the game's text fields. Every text the page shows is
// set as text, never as markup. Runs before the game's script (a --pre-js ahead of pre.js).
var QuadrantPage = (function () {
  'use strict';

  // The query as the game's command line. "&" separates arguments; within one piece a space followed
  // by "--" begins another option, and an option's first space parts it from its value, so that
  // "?--set HighScore=0", "?--scene MainGame --frames 100" and "?--set&HUD%20scale=1.5" (a key with a
  // space, percent-encoded in a piece of its own) all read as typed. { args } or { error }.
  function parseQuery(search) {
    var query = search.charAt(0) === '?' ? search.substring(1) : search;
    var args = [];
    if (!query) return { args: args };
    var pieces = query.split('&');
    for (var i = 0; i < pieces.length; i++) {
      var text;
      try {
        text = decodeURIComponent(pieces[i]);
      } catch (e) {
        return {
          error: 'The address could not be read: "' + pieces[i] + '" is not valid percent-encoding ' +
                 '(each % must be followed by two hexadecimal digits, together making UTF-8 text).',
        };
      }
      if (!text.trim().length) continue;
      if (text.trim().slice(0, 2) !== '--') {
        args.push(text);  // a value in a piece of its own keeps its spaces
        continue;
      }
      var options = text.trim().split(/ +(?=--)/);
      for (var j = 0; j < options.length; j++) {
        var option = options[j].trim();
        var space = option.indexOf(' ');
        if (space < 0) {
          args.push(option);
        } else {
          args.push(option.slice(0, space));
          var value = option.slice(space + 1).trim();
          if (value.length) args.push(value);
        }
      }
    }
    return { args: args };
  }

  // A touch screen whose main pointer is not a fine one plays by touch (the game's own rule).
  function touchPage() {
    return navigator.maxTouchPoints > 0 && !window.matchMedia('(pointer: fine)').matches;
  }
  function phoneAgent() {
    return /Android|iPhone|iPad|Mobile/i.test(navigator.userAgent);
  }

  function element(tag, id, css, text) {
    var e = document.createElement(tag);
    if (id) e.id = id;
    if (css) e.style.cssText = css;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  // --- the page's word ---------------------------------------------------------------------------
  // A panel over the canvas: a title, the game's own lines as it printed them, and "Play again".
  // `fresh`: play again from the plain address (the options were refused), else from the same one.
  function showMessage(title, lines, fresh) {
    var old = document.getElementById('quadrant-message');
    if (old) old.remove();
    var typing = document.getElementById('quadrant-text');
    if (typing) typing.blur();
    var status = document.getElementById('status');
    if (status) status.style.display = 'none';
    var panel = element('div', 'quadrant-message',
      'position:fixed;inset:0;z-index:20;display:flex;flex-direction:column;align-items:center;' +
      'justify-content:center;gap:18px;padding:24px;box-sizing:border-box;background:#05060c;' +
      'color:#dfe7ff;font:18px sans-serif;text-align:center;overflow:auto;');
    panel.setAttribute('role', 'alertdialog');
    panel.appendChild(element('div', 'quadrant-message-title', 'font-size:26px;color:#9fd8ff;', title));
    var details = lines.filter(function (l) { return l.length; });
    if (details.length) {
      panel.appendChild(element('pre', 'quadrant-message-text',
        'margin:0;max-width:100%;white-space:pre-wrap;word-break:break-word;text-align:left;' +
        'font:15px monospace;color:#c8d2ee;', details.join('\n')));
    }
    var again = element('button', 'quadrant-play-again',
      'min-height:48px;min-width:160px;padding:0 28px;border:1px solid #5a8cd8;border-radius:12px;' +
      'background:#24477f;color:#fff;font:20px sans-serif;', 'Play again');
    again.type = 'button';
    again.addEventListener('click', function () {
      if (fresh) window.location.assign(window.location.pathname);
      else window.location.reload();
    });
    panel.appendChild(again);
    document.body.appendChild(panel);
    if (document.fullscreenElement && document.exitFullscreen) document.exitFullscreen().catch(function () {});
    return panel;
  }

  // --- full screen and the phone's orientation --------------------------------------------------
  function installScreen() {
    var asking = false;
    // Every touch while a phone's page is not full screen asks again (the browser drops it on a tab
    // switch or the back gesture); the browser may say no.
    function ask() {
      var page = document.documentElement;
      if (asking || document.fullscreenElement || !page.requestFullscreen || !phoneAgent()) return;
      if (document.getElementById('quadrant-message')) return;
      asking = true;
      page.requestFullscreen({ navigationUI: 'hide' }).then(function () {
        // Once full screen, the screen is kept sideways, as the game plays.
        if (screen.orientation && screen.orientation.lock) screen.orientation.lock('landscape').catch(function () {});
      }).catch(function () {}).then(function () { asking = false; });
    }
    window.addEventListener('touchend', ask, { passive: true });

    // A phone held upright is asked to turn: the menu and the battle are laid out sideways. A battle
    // running when the prompt shows pauses, as it does when the page loses focus.
    var turn = element('div', 'quadrant-turn',
      'position:fixed;inset:0;z-index:10;display:none;flex-direction:column;align-items:center;' +
      'justify-content:center;gap:28px;background:rgba(5,6,12,0.96);color:#dfe7ff;' +
      'font:24px sans-serif;text-align:center;padding:24px;box-sizing:border-box;');
    turn.appendChild(element('div', '',
      'width:64px;height:112px;border:4px solid #9fd8ff;border-radius:12px;transform:rotate(90deg);'));
    turn.appendChild(element('div', 'quadrant-turn-text', '', 'Turn your phone sideways to play'));
    document.body.appendChild(turn);
    var shown = false, pausing = 0;
    function follow() {
      var upright = touchPage() && window.innerHeight > window.innerWidth;
      if (upright === shown) return;
      shown = upright;
      turn.style.display = upright ? 'flex' : 'none';
      // Told as a lost focus is, and again each second while the prompt stays (a battle may start
      // behind it); a paused battle stays paused.
      clearInterval(pausing);
      if (upright) {
        window.dispatchEvent(new FocusEvent('blur'));
        pausing = setInterval(function () { window.dispatchEvent(new FocusEvent('blur')); }, 1000);
      }
    }
    window.addEventListener('resize', follow);
    window.addEventListener('orientationchange', follow);
    follow();
  }

  // --- touch events the browser will not cancel --------------------------------------------------
  // The game asks for every touch of the canvas to be kept from the browser; a touch the browser
  // has already made uncancellable (full screen, a scroll under way) is passed over, not cancelled.
  function installTouchCancel() {
    if (typeof TouchEvent === 'undefined') return;
    var cancel = Event.prototype.preventDefault;
    TouchEvent.prototype.preventDefault = function () {
      if (this.cancelable) cancel.call(this);
    };
  }

  // --- the phone's keyboard ----------------------------------------------------------------------
  // The game opens this input on the field tapped (Module.quadrantKeyboard.open) and hears every
  // change, Enter and the input's closing; a tap anywhere else closes it. Its keys stay with it.
  function installKeyboard(Module) {
    var input = element('input', 'quadrant-text',
      'position:fixed;left:0;top:0;width:1px;height:1px;opacity:0;border:0;padding:0;margin:0;' +
      'font-size:16px;pointer-events:none;z-index:-1;');
    input.type = 'text';
    input.maxLength = 256;
    input.autocomplete = 'off';
    input.spellcheck = false;
    input.setAttribute('autocapitalize', 'off');
    input.setAttribute('autocorrect', 'off');
    input.setAttribute('enterkeyhint', 'done');
    input.setAttribute('aria-label', 'Text for the game');
    document.body.appendChild(input);
    var open = false;
    function call(name) {
      if (typeof Module[name] === 'function') Module[name]();
    }
    function send() {
      if (!open || typeof Module._quadrant_keyboard_buffer !== 'function') return;
      var text = input.value;
      var bytes = lengthBytesUTF8(text);
      stringToUTF8(text, Module._quadrant_keyboard_buffer(bytes), bytes + 1);
      call('_quadrant_keyboard_changed');
    }
    input.addEventListener('input', send);
    input.addEventListener('keydown', function (e) {
      e.stopPropagation();
      if (e.key === 'Enter') {
        e.preventDefault();
        send();
        call('_quadrant_keyboard_submitted');
        input.blur();
      } else if (e.key === 'Escape') {
        input.blur();
      }
    });
    input.addEventListener('keyup', function (e) { e.stopPropagation(); });
    input.addEventListener('keypress', function (e) { e.stopPropagation(); });
    input.addEventListener('blur', function () {
      if (!open) return;
      open = false;
      call('_quadrant_keyboard_closed');
    });
    window.addEventListener('touchstart', function (e) {
      if (open && e.target !== input) input.blur();
    }, { capture: true, passive: true });
    Module.quadrantKeyboard = {
      open: function (text) {
        input.value = text;
        open = true;
        input.focus({ preventScroll: true });
        input.select();
      },
      set: function (text) {
        if (input.value !== text) input.value = text;
      },
      close: function () {
        open = false;
        input.blur();
      },
    };
  }

  // --- the game's start and end ------------------------------------------------------------------
  function install(Module) {
    installTouchCancel();
    installScreen();
    installKeyboard(Module);
    var errors = [];
    var printErr = Module.printErr;
    Module.printErr = function (text) {
      errors.push(text);
      if (errors.length > 60) errors.shift();
      if (printErr) printErr(text);
    };
    // Called by main() when the game refuses its options and when it has ended (Exit, --frames).
    Module.quadrantEnded = function (status, refused) {
      if (refused) showMessage('Quadrant could not start', errors, true);
      else if (status) showMessage('Quadrant stopped', errors, false);
      else showMessage('The game has ended', [], false);
    };
    Module.onAbort = function (what) {
      showMessage('Quadrant stopped because of an error', errors.concat(what ? [String(what)] : []), false);
    };
    var parsed = parseQuery(window.location.search);
    if (parsed.error) {
      Module.noInitialRun = true;
      Module.arguments = [];
      showMessage('Quadrant could not start', [parsed.error], true);
    } else {
      Module.arguments = parsed.args;
    }
  }

  return { parseQuery: parseQuery, install: install };
})();
