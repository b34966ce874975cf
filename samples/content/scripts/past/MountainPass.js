// MountainPass, past period: the hermit's advice and a little gold.

function act_hermit() {
	if( hasFlag("advice") ) {
		this.talk("North lies the jail. The guards take whoever looks lost.");
		return;
	}
	if( ask("Want some advice for 10 gold?") ) {
		if( global.gold >= 10 ) {
			global.gold = global.gold - 10;
			this.talk("Keep your sword drawn near the rocks: bats nest there.");
			setFlag("advice");
		} else
			this.talk("No gold, no advice.");
	} else
		this.talk("Suit yourself.");
}
