// Jail, past period: Vadid in the next cell, the lever that opens the bars, and the crate the hero
// hides in to pass the guard.

function init() {
	if( hasFlag("barsOpen") )
		setCollide(4, 4, 1, 1, "No");
}

function act_vadid() {
	if( hasFlag("barsOpen") )
		this.talk("Free at last! To the arena, then: it's the only way out.");
	else
		this.talk("The lever by the wall opens the bars. If only someone could reach it.");
}

function act_lever() {
	if( hasFlag("barsOpen") )
		return;
	setCollide(4, 4, 1, 1, "No");
	setFlag("barsOpen");
	vadid.talk("The bars are up! Well done.");
}

// The crate: the hero climbs in; nobody looks twice at a crate.
function act_crate() {
	hero.talk("Nobody looks twice at a crate.");
}

// On the way out to the arena the hero leaves the crate behind.
function on_out() {
	if( !hasHeroFlag("box") ) {
		armAgain("out", on_out, this);
		return;
	}
	unsetHeroFlag("box");
	hero.talk("Out of the crate: the arena is no place to hide.");
}
