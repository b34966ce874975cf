// MountainPass, past period: the hermit's advice, a little gold, and the thorn bush once cut.

function act_hermit() {
	if( hasFlag("advice") ) {
		this.talk("North lies the jail. The guards take whoever looks lost.");
		return;
	}
	if( this.ask("Want some advice for 10 gold?") ) {
		if( global.gold >= 10 ) {
			global.gold = global.gold - 10;
			this.talk("Keep your sword drawn near the rocks: bats nest there.");
			setFlag("advice");
		} else
			this.talk("No gold, no advice.");
	} else
		this.talk("Suit yourself.");
}

// The thorn bush, cut by a limit-break blade.
function act_thorns() {
	setFlag("thornsCut");
	hero.talk("There was a purse behind the thorns.");
}
