// Library, futur period: the prophet waits among the shelves. He tells his name at last and sends
// the hero up the wind valley, where the way to the sky begins.

function act_prophet() {
	if( !hasFlag("toldName") ) {
		this.talk("You found the key. Few come here now; the books remember what people forgot.");
		this.talk("You may call me the Prophet. The stone you seek lies beyond the wind valley.");
		setName("Prophet", "Prophet");
		setFlag("toldName");
	}
	this.talk("Climb the wind valley; at its top, the sky road begins.");
	goto("WindvalleyClimb", "start");
	// The trigger's script goes on in the new level: the hero is handed back.
	hero.lock = false;
}
