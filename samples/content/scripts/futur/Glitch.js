// The glitch: the cannon shot lands here; the hero gets back control.
function init() {
	global.lock = false;
	setFlag("glitch_landed");
}

// On landing: the sentinel wakes and the top is steered to the other end of its lane.
function on_wake() {
	if( hasFlag("woken") )
		return;
	setFlag("woken");
	sentinel.special("wakeup");
	// The script goes on at once: the top reaches its point in its own time.
	async(top.special("target", {x: 27.5, y: 2.5}));
}

// Touching a glitch: the hero would fall through time; here the touch is noted with the glitch's id.
function onEnterGlitch() {
	setFlag("glitchEntered", this.id);
}

// The magic keys and the wing lie where the glitch threw them: taken, they open the way to the
// weapon's hearth.
function on_keys() {
	if( !hasItem("MagiKey5") ) {
		for( k in ["MagiKey1", "MagiKey2", "MagiKey3", "MagiKey4", "MagiKey5"] )
			quickAddItem(k);
		if( !hasItem("Wing") )
			quickAddItem("Wing");
		announce("The five magic keys, and the wing fallen through the glitch with them!");
	}
	goto("WeaponHearth", "glitch", "futur");
}
