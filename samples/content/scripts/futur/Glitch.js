// The glitch: the cannon shot lands here; the hero gets back control.
function init() {
	global.lock = false;
	setFlag("glitch_landed");
}

// Touching a glitch: the hero would fall through time; here the touch is noted with the glitch's id.
function onEnterGlitch() {
	setFlag("glitchEntered", this.id);
}
